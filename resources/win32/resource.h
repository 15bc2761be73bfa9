/* Resource numbers shared by glimmet.rc and the Win32 front end. */
#ifndef GLIMMET_RESOURCE_H
#define GLIMMET_RESOURCE_H

#define IDI_GLIMMET 1
/* The background picture: rows of 8-bit R, G, B, 135 x 154 pixels. */
#define IDR_BACKGROUND 100
/* The image list, in the order of its indices: rows of 8-bit R, G, B, A,
   16 x 16 pixels each. */
#define IDR_IMAGE_FIRST 110

#endif
