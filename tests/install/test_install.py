"""The installed program as a desktop finds it: every file in its place and
accepted by the freedesktop validators, the menu entry's command starting
the program through its link, the position kept in the program folder, and
an uninstall that leaves nothing of ours behind but that position."""
import configparser
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE = os.environ["GLIMMET_SOURCE_DIR"]
BUILD = os.environ["GLIMMET_BUILD_DIR"]
EXE = os.environ["GLIMMET_EXE"]
CMAKE = os.environ.get("GLIMMET_CMAKE", "cmake")

sys.path.insert(0, os.path.join(SOURCE, "tests", "blackbox"))
from desktop import TITLE, Desktop, wait_for  # noqa: E402

APP_ID = "org.morvent.glimmet"
PROGRAM = "opt/glimmet/glimmet"
LINK = "bin/glimmet"
DESKTOP_FILE = "share/applications/%s.desktop" % APP_ID
METAINFO = "share/metainfo/%s.metainfo.xml" % APP_ID
ICONS = {"share/icons/hicolor/%dx%d/apps/%s.png" % (n, n, APP_ID): ("PNG", n) for n in (16, 32, 48, 64)}
ICONS["share/icons/hicolor/scalable/apps/%s.svg" % APP_ID] = ("SVG", None)
INSTALLED = {PROGRAM, LINK, DESKTOP_FILE, METAINFO} | set(ICONS)


def tree(root):
    """Every path under root, relative, folders with a trailing slash."""
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for d in dirs:
            found.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            found.add(os.path.normpath(os.path.join(rel, f)))
    return found


def files(paths):
    return {p for p in paths if not p.endswith("/")}


def exec_argv(value):
    """The argument vector of a desktop entry's Exec value, decoded as a
    launcher does: the value's escapes, then the quoting, then %%."""
    value = re.sub(r"\\(.)", lambda m: {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
                   .get(m.group(1), "\\" + m.group(1)), value)
    argv, word, quoted, i = [], None, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and value[i + 1:i + 2] in ('"', "`", "$", "\\"):
            word += value[i + 1]
            i += 1
        elif c == '"':
            quoted = not quoted
            word = word or ""
        elif c == " " and not quoted:
            if word is not None:
                argv.append(word)
            word = None
        else:
            word = (word or "") + c
        i += 1
    if quoted:
        raise AssertionError("unbalanced quotes in Exec=" + value)
    if word is not None:
        argv.append(word)
    return [re.sub(r"%(.)", lambda m: "%" if m.group(1) == "%" else "", a) for a in argv]


def check_svg(test, path):
    """A scalable icon as a desktop reads it: an SVG document whose picture
    is square. Parsed as XML, so that no rasteriser is needed."""
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as e:
        test.fail("%s is no XML: %s" % (path, e))
    test.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg", path)
    box = [float(v) for v in re.split(r"[\s,]+", root.get("viewBox", "").strip()) if v]
    test.assertEqual(len(box), 4, "viewBox of %s: %r" % (path, root.get("viewBox")))
    test.assertGreater(box[2], 0, path)
    test.assertEqual(box[2], box[3], "a square picture: " + path)
    test.assertTrue(any(e.tag.rsplit("}", 1)[-1] in ("path", "circle", "ellipse", "rect", "polygon")
                        for e in root.iter()), "something drawn in " + path)


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120, **kw)


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="glimmet-install-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def install(self, prefix, destdir=None):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        r = run([CMAKE, "--install", BUILD, "--prefix", prefix], env=env)
        self.assertEqual(r.returncode, 0, r.stdout)
        # Keep this install's record: a later install overwrites the build's.
        record = tempfile.mkdtemp(dir=self.tmp, prefix="record-")
        for name in ("install_manifest.txt", "install_dirs.txt"):
            shutil.copy(os.path.join(BUILD, name), record)
        return record

    def uninstall(self, record):
        r = run(["bash", os.path.join(SOURCE, "scripts", "uninstall.sh"), record])
        self.assertEqual(r.returncode, 0, r.stdout)
        return r.stdout

    def desktop_entry(self, path):
        parser = configparser.ConfigParser(interpolation=None, strict=True)
        parser.optionxform = str
        parser.read(path, encoding="utf-8")
        return parser["Desktop Entry"]

    def check_validators(self, prefix):
        r = run(["desktop-file-validate", os.path.join(prefix, DESKTOP_FILE)])
        print(r.stdout, end="")
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotRegex(r.stdout, r"(?m): (error|warning): ")
        r = run(["appstreamcli", "validate", "--no-net", "--pedantic", os.path.join(prefix, METAINFO)])
        print(r.stdout, end="")
        self.assertEqual(r.returncode, 0, r.stdout)
        # Not even a hint, but for tags newer than this validator.
        hints = re.findall(r"(?m)^[EWIP]: \S+ (\S+)", r.stdout)
        self.assertEqual([h for h in hints if h != "unknown-tag"], [], r.stdout)

    def test_user_install_runs_through_its_link_and_uninstalls_cleanly(self):
        # Characters a menu entry's Exec has to quote or escape.
        home = os.path.join(self.tmp, "it's $HOME 100%")
        prefix = os.path.join(home, ".local")
        # Someone else's entry and an empty bin/ were there before: they stay.
        os.makedirs(os.path.join(prefix, "share", "applications"))
        os.makedirs(os.path.join(prefix, "bin"))
        with open(os.path.join(prefix, "share", "applications", "other.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Other\nExec=true\n")
        before = tree(prefix)

        self.install(prefix)
        # A reinstall over it must still know the folders the first one made.
        record = self.install(prefix)

        with open(os.path.join(record, "install_manifest.txt")) as f:
            manifest = {os.path.relpath(line, prefix) for line in f.read().splitlines() if line}
        self.assertEqual(manifest, INSTALLED)
        self.assertEqual(files(tree(prefix) - before), INSTALLED)
        program = os.path.join(prefix, PROGRAM)
        self.assertEqual(os.listdir(os.path.dirname(program)), ["glimmet"], "the program folder holds it alone")
        self.assertTrue(os.access(program, os.X_OK))
        self.assertTrue(filecmp.cmp(program, EXE, shallow=False), "the installed program is the build's")
        link = os.path.join(prefix, LINK)
        self.assertTrue(os.path.islink(link))
        self.assertFalse(os.path.isabs(os.readlink(link)), "relative link: " + os.readlink(link))
        self.assertEqual(os.path.realpath(link), os.path.realpath(program))

        self.check_validators(prefix)
        entry = self.desktop_entry(os.path.join(prefix, DESKTOP_FILE))
        self.assertEqual(entry["Name"], "Morvent Glimmet")
        self.assertTrue(entry.get("Comment"))
        self.assertEqual(entry["Categories"], "Graphics;Utility;")
        self.assertEqual(entry["Icon"], APP_ID)
        argv = exec_argv(entry["Exec"])
        self.assertEqual(argv, [link], "Exec=" + entry["Exec"])
        for path, (kind, size) in ICONS.items():
            self.assertTrue(path.endswith("/%s.%s" % (entry["Icon"], kind.lower())), path)
            if kind == "SVG":
                check_svg(self, os.path.join(prefix, path))
                continue
            out = run(["identify", "-format", "%m %w %h\n", os.path.join(prefix, path)]).stdout.split()
            self.assertEqual(out, [kind, str(size), str(size)], path)
        with open(os.path.join(prefix, METAINFO), encoding="utf-8") as f:
            metainfo = f.read()
        self.assertIn("<id>%s</id>" % APP_ID, metainfo)
        self.assertIn('<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID, metainfo)
        self.assertIn("<binary>%s</binary>" % os.path.basename(LINK), metainfo)

        # Started the way the menu starts it, from elsewhere.
        d = Desktop(1024, 768)
        self.addCleanup(d.close)
        env = dict(d.env, HOME=home)
        proc = subprocess.Popen(argv, env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))

        def window():
            if proc.poll() is not None:
                raise AssertionError("glimmet exited with %s: %s" % (proc.returncode, proc.stderr.read()))
            ids = d.windows("^%s$" % TITLE)
            return ids[0] if ids else None

        wid = wait_for("the window mapped", window, timeout=20)
        left, top, _, _ = d.geometry(wid)
        # X11 panels tie the window to its menu entry by the window's class.
        wm_class = re.findall(r'"([^"]*)"', d.prop(wid, "WM_CLASS"))
        self.assertEqual(wm_class[-1:], [entry["StartupWMClass"]])
        d.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
        wait_for("the window active", lambda: d.run(["xdotool", "getactivewindow"], check=False).strip() == str(wid))
        d.key("Escape")
        try:
            self.assertEqual(proc.wait(15), 0)
        except subprocess.TimeoutExpired:
            raise AssertionError("glimmet did not end on Esc (a warning box about the ini file?)")
        ini = os.path.join(os.path.dirname(program), "glimmet.ini")
        self.assertEqual(sorted(p for p in tree(home) if os.path.basename(p) == "glimmet.ini"),
                         [os.path.relpath(ini, home)], "one glimmet.ini, in the program folder")
        with open(ini) as f:
            text = f.read()
        self.assertRegex(text, r"(?m)^\[Pos\]$")
        self.assertRegex(text, r"(?m)^Top=%d$" % top)
        self.assertRegex(text, r"(?m)^Left=%d$" % left)

        out = self.uninstall(record)
        self.assertIn("kept " + ini, out)
        self.assertEqual(tree(prefix), before | {"opt/", "opt/glimmet/", "opt/glimmet/glimmet.ini"})

    def test_staged_system_install_points_at_its_final_place(self):
        stage = os.path.join(self.tmp, "stage")
        real = "/usr/local/" + PROGRAM
        existed = os.path.lexists(real)
        record = self.install("/usr/local", destdir=stage)
        self.assertEqual(os.path.lexists(real), existed, "nothing installed outside DESTDIR")
        prefix = stage + "/usr/local"
        self.assertEqual(files(tree(prefix)), INSTALLED)
        self.assertEqual(os.path.realpath(os.path.join(prefix, LINK)), os.path.realpath(os.path.join(prefix, PROGRAM)))
        self.check_validators(prefix)
        entry = self.desktop_entry(os.path.join(prefix, DESKTOP_FILE))
        self.assertEqual(exec_argv(entry["Exec"]), ["/usr/local/" + LINK])

        self.uninstall(record)
        self.assertEqual(tree(stage), {"usr/"}, "only the folder above the prefix is left")

    def test_install_over_one_under_the_earlier_id_replaces_its_files(self):
        prefix = os.path.join(self.tmp, "prefix")
        earlier = [p.replace(APP_ID, "org.morvent.Glimmet") for p in sorted(INSTALLED) if APP_ID in p]
        for path in earlier:
            os.makedirs(os.path.dirname(os.path.join(prefix, path)), exist_ok=True)
            open(os.path.join(prefix, path), "w").close()
        self.install(prefix)
        self.assertEqual(files(tree(prefix)), INSTALLED)


if __name__ == "__main__":
    unittest.main()
