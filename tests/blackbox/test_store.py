"""The position store on the folders and files people really have: a folder
name that isn't UTF-8, ACLs and extended attributes, hard links, folders
prepared by an admin, paths at the length limit; two copies ending at once;
a store killed or failing at an exact moment (strace); and every way out
storing the same way."""
import os
import pwd
import re
import shutil
import signal
import stat
import subprocess
import unittest

from desktop import EXE, Desktop, Glimmet, wait_for

NOBODY = 65534
PATH_MAX = 4096


def write(path, data, mode=None):
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pos_ini(top, left):
    return b"[Pos]\nTop=%d\nLeft=%d\n" % (top, left)


def stored(data):
    """(Top, Left) of section Pos as texts; None for a missing one."""
    section, found = None, {}
    for line in data.decode(errors="replace").splitlines():
        line = line.strip()
        if line.startswith("[") and "]" in line:
            section = line[1:line.index("]")].strip().lower()
        elif section == "pos" and "=" in line:
            key, value = (s.strip() for s in line.split("=", 1))
            found.setdefault(key.lower(), value)
    return found.get("top"), found.get("left")


def facts(path, inode):
    """What a store must leave as it was besides the text."""
    st = os.lstat(path)
    attributes = {name: os.getxattr(path, name, follow_symlinks=False)
                  for name in os.listxattr(path, follow_symlinks=False)}
    return dict(uid=st.st_uid, gid=st.st_gid, mode=stat.S_IMODE(st.st_mode), links=st.st_nlink,
                attributes=attributes, **({"inode": st.st_ino} if inode else {}))


def have(tool):
    return shutil.which(tool) is not None


class Runs:
    def folder(self, name, ini=None):
        folder = os.path.join(self.d.tmp, name)
        os.makedirs(folder)
        if ini is not None:
            write(os.path.join(folder, "glimmet.ini"), ini)
        return folder

    def start(self, folder, user=None, wait=True):
        app = self.d.start(folder, user=user, wait=wait)
        self.addCleanup(app.stop)
        return app

    def escape(self, app):
        app.activate()
        self.d.key("Escape")

    @classmethod
    def warm_up(cls):
        """Starts and ends the program once untraced: a first start on a
        fresh machine writes caches (fonts) whose own flushes and renames
        strace would slow down or hit instead of the store's."""
        app = cls.d.start(os.path.join(cls.d.tmp, "warm-up"))
        app.signal(signal.SIGTERM)
        app.wait_exit()


class FolderAndFileTest(Runs, unittest.TestCase):
    """Each case a folder of its own, all side by side, ended by SIGTERM."""

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768, window_manager=False)
        os.chmod(cls.d.tmp, 0o755)  # nobody reaches the folders below

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_the_file_is_stored_beside_the_program_and_stays_what_it_was(self):
        root = os.geteuid() == 0
        # Each: folder name, who runs the program, the file's old text, a
        # setup of the folder and file, and whether the file must be
        # written in place (same inode).
        old = b"; kept\n[Pos]\nTop=2000\nLeft=5000\n"  # out of reach: the window opens elsewhere

        def acl_and_attribute(folder, ini):
            os.chmod(ini, 0o640)
            r = subprocess.run(["setfacl", "-m", "u:daemon:rw", ini], capture_output=True)
            if r.returncode != 0:
                return "setfacl: %s" % r.stderr.decode(errors="replace")
            try:
                os.setxattr(ini, "user.note", b"keep me")
            except OSError as e:
                return "no user extended attributes here: %s" % e

        def hard_link(folder, ini):
            os.link(ini, os.path.join(self.d.tmp, "linked-elsewhere.ini"))

        def read_only_folder(folder, ini):
            os.chmod(ini, 0o666)
            os.chmod(folder, 0o555)

        def sticky_folder(folder, ini):
            os.chmod(ini, 0o666)
            os.chmod(folder, 0o1777)

        def group_writable_file(folder, ini):
            os.chown(ini, 0, NOBODY)
            os.chmod(ini, 0o664)
            os.chmod(folder, 0o777)

        deep = "deep"
        while len(os.path.join(self.d.tmp, deep, "glimmet.ini")) < PATH_MAX - 1 - 8:
            room = PATH_MAX - 1 - len(os.path.join(self.d.tmp, deep, "glimmet.ini")) - 1
            deep = os.path.join(deep, "d" * min(200, room))

        cases = [
            ("latin1_folder_name", os.fsdecode(b"caf\xe9 \xff\xfe"), None, None, None, False),
            ("utf8_folder_name", "Fü\u00dfe \u8272", None, None, None, False),
            ("acl_and_extended_attribute", "acl", None, old, acl_and_attribute, True),
            ("hard_link", "linked", None, old, hard_link, True),
            ("path_at_the_length_limit", deep, None, old, None, False),
        ]
        if root:
            cases += [
                ("read_only_folder_writable_file", "ro", "nobody", old, read_only_folder, True),
                ("sticky_folder_file_of_root", "sticky", "nobody", old, sticky_folder, True),
                ("group_writable_file_of_root", "group", "nobody", old, group_writable_file, True),
            ]
        root_ini_before = os.path.exists("/glimmet.ini") and os.stat("/glimmet.ini").st_mtime_ns
        runs = []
        for name, folder_name, user, text, setup, in_place in cases:
            folder = os.path.join(self.d.tmp, folder_name)
            os.makedirs(folder)
            shutil.copy(EXE, os.path.join(folder, "glimmet"))
            ini = os.path.join(folder, "glimmet.ini")
            if text is not None:
                write(ini, text, 0o644)
            why = setup(folder, ini) if setup else None
            if why:
                with self.subTest(name):
                    self.skipTest(why)
                continue
            before = facts(ini, in_place) if text is not None else None
            entries = sorted(os.listdir(folder))
            runs.append((name, folder, ini, text, before, entries, in_place,
                         self.start(folder, user=user, wait=False)))
        for run in runs:
            run[-1].wait_window()
        places = [run[-1].geometry()[:2] for run in runs]
        for run in runs:
            run[-1].signal(signal.SIGTERM)
        for (name, folder, ini, text, before, entries, in_place, app), (left, top) in zip(runs, places):
            with self.subTest(name):
                self.assertGreaterEqual(app.wait_exit(), 0)
                self.assertEqual(stored(read(ini)), (str(top), str(left)))
                if text is None:
                    self.assertEqual(read(ini), pos_ini(top, left))
                    self.assertEqual(sorted(os.listdir(folder)), ["glimmet", "glimmet.ini"])
                else:
                    self.assertEqual(read(ini), text.replace(b"Top=2000", b"Top=%d" % top)
                                     .replace(b"Left=5000", b"Left=%d" % left))
                    self.assertEqual(facts(ini, in_place), before)
                    self.assertEqual(sorted(os.listdir(folder)), entries, "a temporary file left")
        with self.subTest("nothing at the root"):
            self.assertEqual(os.path.exists("/glimmet.ini") and os.stat("/glimmet.ini").st_mtime_ns,
                             root_ini_before, "/glimmet.ini written")
        linked = [r for r in runs if r[0] == "hard_link"]
        if linked:
            self.assertEqual(read(os.path.join(self.d.tmp, "linked-elsewhere.ini")), read(linked[0][2]),
                             "the other name shows the stored position")


class UserFolderTest(Runs, unittest.TestCase):
    """A copy in a folder that can't take new files, as for an install
    shared by all users: the position in the user's own settings folder,
    made with its parents, owner-only; the file beside it still wins when
    it is there."""

    @classmethod
    def setUpClass(cls):
        cls.d = Desktop(1024, 768)
        os.chmod(cls.d.tmp, 0o755)  # nobody reaches the folders below
        cls.user = "nobody" if os.geteuid() == 0 else None
        owner = pwd.getpwnam("nobody") if cls.user else pwd.getpwuid(os.geteuid())
        cls.uid = owner.pw_uid
        cls.settings = os.path.join(cls.d.tmp, "settings")
        os.mkdir(cls.settings, 0o755)
        os.chown(cls.settings, owner.pw_uid, owner.pw_gid)
        # Parents that don't exist yet are made too.
        cls.d.env["XDG_CONFIG_HOME"] = os.path.join(cls.settings, "config")

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def read_only_folder(self, name, ini=None):
        folder = os.path.join(self.d.tmp, name)
        os.makedirs(folder)
        shutil.copy(EXE, os.path.join(folder, "glimmet"))
        os.chmod(os.path.join(folder, "glimmet"), 0o755)
        if ini is not None:
            write(os.path.join(folder, "glimmet.ini"), ini, 0o666)
        os.chmod(folder, 0o555)
        return folder

    def run_and_escape(self, folder):
        app = self.start(folder, user=self.user)
        place = app.geometry()[:2]
        left, top = app.drag_by(-100, -50)
        self.escape(app)
        boxes = set()
        wait_for("the program ended", lambda: boxes.update(app.windows("Warning")) or not app.running(),
                 timeout=10)
        self.assertEqual(boxes, set(), "a warning box")
        self.assertGreaterEqual(app.wait_exit(), 0)
        return place, (left, top)

    def test_the_users_own_folder_keeps_it_where_the_programs_cant(self):
        own = os.path.join(self.settings, "config", "glimmet", "glimmet.ini")
        folder = self.read_only_folder("shared")
        place, (left, top) = self.run_and_escape(folder)
        self.assertEqual(place, (841, 566))
        self.assertEqual(read(own), pos_ini(top, left))
        for path in (os.path.dirname(own), os.path.dirname(os.path.dirname(own))):
            st = os.stat(path)
            self.assertEqual((st.st_uid, stat.S_IMODE(st.st_mode)), (self.uid, 0o700), path)
        self.assertEqual(os.listdir(folder), ["glimmet"])
        # Reopened there, and a second copy elsewhere shares it.
        place, _ = self.run_and_escape(self.read_only_folder("shared-too"))
        self.assertEqual(place, (left, top))

        # A file beside the program is used, as ever, when it is there.
        before = read(own)
        beside = self.read_only_folder("with-file", pos_ini(100, 200))
        place, (left, top) = self.run_and_escape(beside)
        self.assertEqual(place, (200, 100))
        self.assertEqual(read(os.path.join(beside, "glimmet.ini")), pos_ini(top, left))
        self.assertEqual(read(own), before)


class Traced(Glimmet):
    """The program under strace, which fails or kills it at a chosen system
    call. strace is its parent, as runuser is for another user."""

    def __init__(self, desktop, folder, strace_args):
        self.d, self.folder, self.user = desktop, folder, None
        os.makedirs(folder, exist_ok=True)
        self.exe = os.path.join(folder, "glimmet")
        if not os.path.exists(self.exe):
            shutil.copy2(EXE, self.exe)
        argv = ["strace", "-qq", "-o", "/dev/null"] + strace_args + [self.exe]
        self.proc = subprocess.Popen(argv, env=desktop.env, cwd="/", stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self._pid = None
        self.wid = None
        self.wait_window()

    def stop(self):
        if self.proc.poll() is None and self._pid is not None:
            try:
                os.kill(self._pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        super().stop()


def renames(action, when=None):
    """strace arguments acting at the program's renames (the store's last
    step, where a new file takes the old one's place)."""
    return ["-e", "trace=/^rename", "-e", "inject=/^rename:%s%s" % (action, ":when=%d" % when if when else "")]


class InterruptedStoreTest(Runs, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        r = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True)
        if r.returncode != 0:
            raise unittest.SkipTest("strace can't trace here: %s" % r.stderr.decode(errors="replace"))
        cls.d = Desktop(1024, 768)
        cls.warm_up()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def traced(self, folder, strace_args):
        app = Traced(self.d, folder, strace_args)
        self.addCleanup(app.stop)
        return app

    def leftovers(self, folder):
        return [n for n in os.listdir(folder) if re.fullmatch(r"\.glimmet\.ini\.[0-9a-z]{10}\.tmp", n)]

    def test_killed_stores_keep_the_old_file_and_their_leftovers_go_at_the_next_store(self):
        old = pos_ini(100, 200)
        folder = self.folder("killed", old)
        for crash in (1, 2):
            with self.subTest(crash=crash):
                app = self.traced(folder, renames("signal=KILL"))
                app.drag_by(60, 40)
                app.signal(signal.SIGTERM)
                self.assertEqual(app.wait_exit(), -signal.SIGKILL, "killed in the store")
                self.assertEqual(read(app.ini), old)
                self.assertEqual(len(self.leftovers(folder)), 1, "one leftover, not one per crash")
        app = self.start(folder)
        left, top = app.drag_by(-30, -20)
        self.escape(app)
        self.assertGreaterEqual(app.wait_exit(), 0)
        self.assertEqual(read(app.ini), pos_ini(top, left))
        self.assertEqual(sorted(os.listdir(folder)), ["glimmet", "glimmet.ini"])

    def test_a_store_cut_off_at_any_change_of_the_file_leaves_the_old_position_or_the_new(self):
        # Killed or failing at the first or the second change of the file:
        # the file holds one whole position; after a failure the warning
        # shows exactly when that is the old one.
        old = pos_ini(100, 200)
        for action in ("signal=KILL", "error=EIO"):
            for when in (1, 2):
                with self.subTest(action=action, when=when):
                    folder = self.folder("cut-%s-%d" % (action.split("=")[1], when), old)
                    app = self.traced(folder, renames(action, when))
                    left, top = app.drag_by(60, 40)
                    self.escape(app)
                    boxes = []
                    wait_for("the program ended or a warning", lambda: boxes.extend(app.windows("Warning"))
                             or boxes or not app.running(), timeout=15)
                    if boxes:
                        self.d.run(["xdotool", "windowactivate", "--sync", str(boxes[0])], check=False)
                        self.d.key("Return")
                    app.wait_exit()
                    now = read(app.ini)
                    self.assertIn(now, (old, pos_ini(top, left)), "a mixed file")
                    if action.startswith("error"):
                        self.assertEqual(bool(boxes), now == old,
                                         "the warning shows exactly when the position was not stored")


class TwoCopiesTest(Runs, unittest.TestCase):
    """Two copies from one folder ending at once. Every flush to disk is
    slowed by strace, so that the two stores surely overlap."""

    PAIRS = 4

    @classmethod
    def setUpClass(cls):
        r = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True)
        if r.returncode != 0:
            raise unittest.SkipTest("strace can't trace here: %s" % r.stderr.decode(errors="replace"))
        cls.d = Desktop(1024, 768, window_manager=False)
        cls.warm_up()

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def slowed(self, folder):
        app = Traced(self.d, folder, ["-e", "trace=fsync", "-e", "inject=fsync:delay_exit=150000"])
        self.addCleanup(app.stop)
        return app

    def test_two_copies_of_one_folder_ending_at_once_store_one_whole_position(self):
        places = [((20, 10 + 100 * i), (500, 60 + 100 * i)) for i in range(self.PAIRS)]  # (left, top)
        folders = [self.folder("pair%d" % i, pos_ini(first[1], first[0])) for i, (first, _) in enumerate(places)]
        firsts = [self.slowed(f) for f in folders]
        # The second copy of each folder opens where the file now says.
        for f, (_, (left, top)) in zip(folders, places):
            write(os.path.join(f, "glimmet.ini"), pos_ini(top, left))
        seconds = [self.slowed(f) for f in folders]
        for a, b, place in zip(firsts, seconds, places):
            self.assertEqual((a.geometry()[:2], b.geometry()[:2]), place)
        for a, b in zip(firsts, seconds):
            a.signal(signal.SIGTERM)
            b.signal(signal.SIGTERM)
        for i, (a, b, place) in enumerate(zip(firsts, seconds, places)):
            with self.subTest(pair=i):
                self.assertGreaterEqual(a.wait_exit(), 0)
                self.assertGreaterEqual(b.wait_exit(), 0)
                self.assertIn(read(a.ini), [pos_ini(top, left) for left, top in place], "a mixed file")


class WaysOutTest(Runs, unittest.TestCase):
    """Every way out stores the same way: through a hard link, keeping the
    file's ACL."""

    CLOSE = (58 + 46 + 11, 8 + 11)  # the toolbar's close button

    @classmethod
    def setUpClass(cls):
        if not have("setfacl"):
            raise unittest.SkipTest("setfacl (Debian's acl) is missing")
        cls.d = Desktop(1024, 768)

    @classmethod
    def tearDownClass(cls):
        cls.d.close()

    def test_every_way_out_stores_through_the_link_and_keeps_the_acl(self):
        def close_button(app):
            left, top, _, _ = app.geometry()
            self.d.click(left + self.CLOSE[0], top + self.CLOSE[1])

        ways = [
            ("escape", self.escape),
            ("close button", close_button),
            ("window manager", lambda app: self.d.run(["wmctrl", "-i", "-c", hex(app.wid)])),
            ("SIGTERM", lambda app: app.signal(signal.SIGTERM)),
            ("SIGINT", lambda app: app.signal(signal.SIGINT)),
            ("SIGHUP", lambda app: app.signal(signal.SIGHUP)),
        ]
        apps = []
        for i, _ in enumerate(ways):
            folder = self.folder("way%d" % i, pos_ini(20 + 120 * i, 550))
            ini = os.path.join(folder, "glimmet.ini")
            os.link(ini, os.path.join(self.d.tmp, "way%d-elsewhere.ini" % i))
            if subprocess.run(["setfacl", "-m", "u:daemon:rw", ini]).returncode != 0:
                self.skipTest("no ACLs on this file system")
            apps.append((self.start(folder, wait=False), facts(ini, True)))
        for app, _ in apps:
            app.wait_window()
        for i, ((name, way), (app, before)) in enumerate(zip(ways, apps)):
            with self.subTest(way=name):
                left, top = app.drag_by(150 + 20 * i, 10)
                way(app)
                self.assertGreaterEqual(app.wait_exit(), 0)
                self.assertEqual(read(os.path.join(self.d.tmp, "way%d-elsewhere.ini" % i)), pos_ini(top, left))
                self.assertEqual(facts(app.ini, True), before)


if __name__ == "__main__":
    unittest.main()
