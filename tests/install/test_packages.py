"""What users download, checked as they would use it: the Debian package
(lintian; installed with apt-get on this machine, run by an unprivileged
user under Xvfb, purged), the Windows installer under Wine (installed,
started from its folder, listed, upgraded, removed) and the zip.

Run by `make test-dist` after `make dist`; the package test needs root.
GLIMMET_DEB names another Debian package of this version to check instead
(one built on an older release, to be checked on this one)."""
import glob
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.append(os.path.join(ROOT, "tests", "blackbox"))
sys.path.append(os.path.join(ROOT, "tests", "windows"))
from desktop import Desktop, Glimmet, wait_for  # noqa: E402

DIST = os.path.join(ROOT, "dist")


def version():
    with open(os.path.join(ROOT, "build-dist", "CMakeCache.txt")) as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.M).group(1)


VERSION = version()
DEB = os.environ.get("GLIMMET_DEB") or os.path.join(DIST, "glimmet_%s_amd64.deb" % VERSION)
ZIP = os.path.join(DIST, "glimmet-%s-win64.zip" % VERSION)
MSI = os.path.join(DIST, "glimmet-%s-win64.msi" % VERSION)


def run(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def installed(package):
    r = run(["dpkg-query", "-W", "-f=${Status}", package])
    return r.returncode == 0 and "installed" in r.stdout.split()


def exe_version(data):
    """The ProductVersion text of a Windows executable's version resource."""
    key = "ProductVersion".encode("utf-16-le") + b"\0\0"
    at = data.index(key) + len(key)
    at += at % 4  # the value starts on a 32-bit boundary
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


class ZipTest(unittest.TestCase):
    def test_the_program_and_its_texts_with_windows_line_ends(self):
        with zipfile.ZipFile(ZIP) as z:
            self.assertEqual(sorted(z.namelist()), ["LICENSE.txt", "README.txt", "glimmet.exe"])
            exe = z.read("glimmet.exe")
            self.assertEqual(exe[:2], b"MZ")
            self.assertEqual(exe_version(exe), VERSION, "the version the .exe carries")
            for name in ("README.txt", "LICENSE.txt"):
                text = z.read(name)
                self.assertTrue(text.endswith(b"\r\n"), name)
                self.assertNotRegex(text, rb"[^\r]\n", name + ": a line without CR")
                text.decode("ascii")
            self.assertIn(VERSION.encode(), z.read("README.txt"))
            self.assertIn(b"%APPDATA%\\Morvent\\Glimmet\\glimmet.ini", z.read("README.txt"))


@unittest.skipUnless(os.geteuid() == 0, "installs with apt-get: needs root")
class DebianPackageTest(unittest.TestCase):
    def test_lintian_finds_nothing(self):
        r = run(["lintian", "--pedantic", "--fail-on", "error,warning,info,pedantic", DEB])
        print("\n%s --pedantic said:\n%s" % (run(["lintian", "--version"]).stdout.strip(), r.stdout))
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertEqual([l for l in r.stdout.splitlines() if re.match(r"[EWIP]: ", l)], [], r.stdout)

    def test_fields_and_files(self):
        fields = run(["dpkg-deb", "-f", DEB]).stdout
        self.assertRegex(fields, r"(?m)^Version: %s$" % re.escape(VERSION))
        depends = re.search(r"(?m)^Depends: (.*)$", fields).group(1)
        for lib in ("libc6", "libqt6widgets6", "libxcb1", "libpipewire-0.3-0"):
            self.assertIn(lib, depends)
        self.assertNotRegex(depends, r"-dev\b|wine|mutter|valgrind|mingw|strace")
        files = run(["dpkg-deb", "-c", DEB]).stdout
        for path in ("./usr/bin/glimmet -> ../lib/glimmet/glimmet", "./usr/lib/glimmet/glimmet",
                     "./usr/share/applications/org.morvent.glimmet.desktop",
                     "./usr/share/metainfo/org.morvent.glimmet.metainfo.xml",
                     "./usr/share/icons/hicolor/48x48/apps/org.morvent.glimmet.png",
                     "./usr/share/icons/hicolor/scalable/apps/org.morvent.glimmet.svg",
                     "./usr/share/man/man1/glimmet.1.gz", "./usr/share/doc/glimmet/copyright",
                     "./usr/share/doc/glimmet/changelog.gz"):
            self.assertIn(path, files)

    def test_installed_run_by_a_user_keeps_its_place_in_the_users_folder_and_purged_leaves_nothing(self):
        if installed("glimmet"):
            self.skipTest("glimmet is installed here already: not ours to remove")
        r = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", DEB],
                env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.addCleanup(run, ["apt-get", "purge", "-y", "-q", "glimmet"])
        self.assertEqual(r.returncode, 0, r.stdout[-2000:])
        owned = run(["dpkg-query", "-L", "glimmet"]).stdout.split("\n")
        self.assertEqual(os.path.realpath(shutil.which("glimmet")), "/usr/lib/glimmet/glimmet")

        d = Desktop(1024, 768)
        self.addCleanup(d.close)
        # A user of the machine, made for the test, with a home of its own.
        os.chmod(d.tmp, 0o755)
        home = os.path.join(d.tmp, "home")
        user = "glimmet-t%d" % os.getpid()
        r = run(["useradd", "--home-dir", home, "--create-home", "--shell", "/bin/sh", user])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.addCleanup(run, ["userdel", user])
        account = pwd.getpwnam(user)
        d.env.pop("XDG_CONFIG_HOME", None)
        ini = os.path.join(home, ".config", "glimmet", "glimmet.ini")

        app = Glimmet(d, "/usr/bin", user=user)
        self.addCleanup(app.stop)
        self.assertEqual(app.geometry()[:2], (841, 566), "the first place")
        left, top = app.drag_by(-300, -200)
        app.activate()
        d.key("Escape")
        boxes = set()
        wait_for("the program ended", lambda: boxes.update(app.windows("Warning")) or not app.running(),
                 timeout=10)
        self.assertEqual(boxes, set(), "a warning box")
        self.assertEqual(app.wait_exit(), 0)
        with open(ini) as f:
            self.assertEqual(f.read(), "[Pos]\nTop=%d\nLeft=%d\n" % (top, left))
        for path, mode in ((os.path.dirname(ini), 0o700), (os.path.dirname(os.path.dirname(ini)), 0o700)):
            st = os.stat(path)
            self.assertEqual((st.st_uid, st.st_mode & 0o777), (account.pw_uid, mode), path)
        self.assertFalse(os.path.exists("/usr/lib/glimmet/glimmet.ini"))

        again = Glimmet(d, "/usr/bin", user=user)
        self.addCleanup(again.stop)
        self.assertEqual(again.geometry()[:2], (left, top), "reopened at the stored place")
        again.activate()
        d.key("Escape")
        self.assertEqual(again.wait_exit(), 0)

        r = run(["apt-get", "purge", "-y", "-q", "glimmet"], env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(r.returncode, 0, r.stdout[-2000:])
        self.assertFalse(installed("glimmet"))
        left_over = [p for p in owned if p and os.path.lexists(p) and not os.path.isdir(p)]
        left_over += [p for p in ("/usr/lib/glimmet", "/usr/share/doc/glimmet") if os.path.lexists(p)]
        self.assertEqual(left_over, [], "left after purge")


class WindowsInstallerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import wine
        os.environ.pop("GLIMMET_WINE_DISPLAY", None)
        cls.d = wine.WineDesktop()
        user = run(["wine", "cmd", "/c", "echo %USERNAME%"], env=cls.d.env).stdout.strip().splitlines()[-1]
        users = os.path.join(cls.d.env["WINEPREFIX"], "drive_c", "users", user)
        cls.folder = os.path.join(users, "AppData", "Local", "Programs", "Morvent Glimmet")
        cls.shortcut = os.path.join(users, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                                    "Programs", "Morvent Glimmet.lnk")

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def listed(self):
        out = os.path.join(self.d.tmp, "list.txt")
        # Wine 10's uninstaller lists on stderr, Wine 8's on stdout.
        with open(out, "w") as f:
            subprocess.run(["wine", "uninstaller", "--list"], env=self.d.env, stdout=f,
                           stderr=subprocess.STDOUT, timeout=60)
        with open(out, errors="replace") as f:
            return [l.strip() for l in f if "Glimmet" in l]

    def test_installed_for_the_user_run_from_its_folder_upgraded_and_removed(self):
        from wine import WineGlimmet
        self.d.wine(["msiexec", "/i", MSI, "/qn"], timeout=120)
        self.assertEqual(sorted(os.listdir(self.folder)), ["LICENSE.txt", "README.txt", "glimmet.exe"])
        self.assertTrue(os.path.exists(self.shortcut), "the Start-menu shortcut")
        entries = self.listed()
        self.assertEqual(len(entries), 1, entries)
        self.assertIn("Morvent Glimmet", entries[0])

        app = WineGlimmet(self.d, self.folder)
        self.addCleanup(app.stop)
        left, top = app.drag_by(-200, -100)
        app.activate()
        self.d.key("Escape")
        self.assertEqual(app.wait_exit(), 0)
        with open(os.path.join(self.folder, "glimmet.ini"), newline="") as f:
            self.assertEqual(f.read().split(), ["[Pos]", "Top=%d" % top, "Left=%d" % left])
        app = WineGlimmet(self.d, self.folder)
        self.assertEqual(app.geometry()[:2], (left, top), "reopened at the stored place")
        app.stop()

        # A newer version replaces this one: one entry, the newer.
        newer = os.path.join(self.d.tmp, "newer")
        os.mkdir(newer)
        with zipfile.ZipFile(ZIP) as z:
            z.extractall(newer)
        shutil.copy(os.path.join(ROOT, "build-windows", "frontend", "win32", "art", "glimmet.ico"), newer)
        major, minor = (VERSION.split(".") + ["0"])[:2]
        newer_msi = os.path.join(newer, "newer.msi")
        r = run(["bash", os.path.join(ROOT, "scripts", "msi.sh"), "%s.%s.99" % (major, minor), newer, newer_msi])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.d.wine(["msiexec", "/i", newer_msi, "/qn"], timeout=120)
        entries = self.listed()
        self.assertEqual(len(entries), 1, entries)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "glimmet.ini")), "the position kept")

        self.d.wine(["msiexec", "/x", newer_msi, "/qn"], timeout=120)
        self.assertEqual(self.listed(), [])
        self.assertFalse(os.path.exists(self.folder), "the program's folder")
        self.assertFalse(os.path.exists(self.shortcut), "the shortcut")
        r = subprocess.run(["wine", "reg", "query", r"HKCU\Software\Morvent"], env=self.d.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.assertNotEqual(r.returncode, 0, "the installer's registry key left")

if __name__ == "__main__":
    unittest.main()
