#!/usr/bin/env bash
# msi.sh VERSION FOLDER OUT.msi: the per-user Windows installer of the
# glimmet.exe, README.txt, LICENSE.txt and glimmet.ico in FOLDER.
set -euo pipefail
version=$1 folder=$2 out=$(realpath -m "$3")
wxs=$(cd "$(dirname "$0")/.." && pwd)/packaging/windows/glimmet.wxs
# Windows Installer versions have three numbers.
IFS=. read -r major minor patch _ <<<"$version.0.0"
# wixl takes the files by names relative to the folder it runs in.
(cd "$folder" && wixl -a x64 -D Version="$major.$minor.${patch:-0}" -D Exe=glimmet.exe -D Readme=README.txt \
  -D Licence=LICENSE.txt -D Icon=glimmet.ico -o "$out" "$wxs") 2> >(grep -v "no property named 'Directory'" >&2)
# What wixl doesn't write: removing the position kept beside the program
# and the user's Programs folder once it is empty; and an older version
# removed only after this one is installed, so that the program's
# component, which both share, stays and the position with it.
msibuild "$out" -q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('RemoveIni', 'Program', 'glimmet.ini', 'INSTALLDIR', 2)"
msibuild "$out" -q "UPDATE \`RemoveFile\` SET \`DirProperty\` = 'ProgramsFolder' WHERE \`FileKey\` = 'RemoveProgramsDir'"
msibuild "$out" -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 6650 WHERE \`Action\` = 'RemoveExistingProducts'"
