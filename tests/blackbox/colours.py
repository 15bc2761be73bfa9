"""The colour patches the black-box suites paint on the desktop, and what
each copy key puts on the clipboard over each of them."""

RED, GREEN, BLUE = (255, 0, 0), (0, 255, 0), (0, 0, 255)
NAVY, PLUM = (18, 52, 86), (86, 2, 65)

# x, y, width, height, colour
PATCHES = [
    (100, 100, 100, 100, RED),
    (250, 100, 100, 100, GREEN),
    (400, 100, 100, 100, BLUE),
    (100, 250, 100, 100, NAVY),
    (250, 250, 100, 100, PLUM),
]
COPY_KEYS = ["ctrl+F1", "ctrl+F2", "ctrl+F3", "ctrl+F4", "ctrl+c"]
COPIES = {
    RED: {"ctrl+F1": "255,0,0", "ctrl+c": "#FF0000", "ctrl+F2": "0,100,100", "ctrl+F3": "0,100,100,0",
          "ctrl+F4": "54,81,70"},
    GREEN: {"ctrl+F1": "0,255,0", "ctrl+c": "#00FF00", "ctrl+F2": "120,100,100", "ctrl+F3": "100,0,100,0",
            "ctrl+F4": "88,-79,81"},
    BLUE: {"ctrl+F1": "0,0,255", "ctrl+c": "#0000FF", "ctrl+F2": "240,100,100", "ctrl+F3": "100,100,0,0",
           "ctrl+F4": "30,68,-112"},
    NAVY: {"ctrl+F1": "18,52,86", "ctrl+c": "#123456", "ctrl+F2": "210,79,34", "ctrl+F3": "27,14,0,66",
           "ctrl+F4": "21,-2,-25"},
    PLUM: {"ctrl+F4": "18,39,-14", "ctrl+c": "#560241"},
}
