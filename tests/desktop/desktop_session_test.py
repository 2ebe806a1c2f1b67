#!/usr/bin/python3
"""The demo build on a desktop as a user meets it: a private X display with a window manager that
has no system tray (openbox), the session bus of dbus-run-session, and real X input by xdotool.

  desktop_session_test.py SCENARIO LUMARU_DEMO LUMARU_DEMO_SERVER

SCENARIO is one of
  minimise      minimised, the main window stays in the window manager's task list (iconic, not
                withdrawn), and activating it there brings it back;
  second-start  a second start with an address ends with 0 and the running program plays it;
  full-screen   closing the main window while its page is full screen ends the program with 0;
  keyboard      the main flow by keys alone, followed through the accessibility bus (AT-SPI) as a
                screen reader follows it: the address box, the route selector, "播放", the next
                route with F8 (and its status line told), into the page and out with F6, full
                screen and back with F11 and Esc, a side link by Tab and Enter, the side panel
                away with Space. The pointer never moves.
Every key pressed is released: at the end no key may still be down in the X server.
"""

import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

SCREEN = (1600, 900)
DEMO = "http://127.0.0.1:17878"


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    raise Failure(f"timed out waiting for {what}")


class Session:
    """Xvfb, openbox, the demo server and the demo program, ended together."""

    def __init__(self, program, server):
        self.program_path, self.server_path = program, server
        self.processes = []
        self.home = tempfile.TemporaryDirectory(prefix="lumaru-desktop-")
        self.env = dict(os.environ)
        for folder in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = os.path.join(self.home.name, folder)
            os.makedirs(path, mode=0o700)
            self.env[folder] = path
        self.env.pop("QT_QPA_PLATFORM", None)
        if os.getuid() == 0:
            self.env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"

    def __enter__(self):
        # A session that fails to come up ends what it started: Xvfb and openbox keep the test's
        # output open, and the test would wait on them until its time runs out.
        try:
            return self.bring_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def bring_up(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                 f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"
        os.environ["DISPLAY"] = self.env["DISPLAY"]
        self.x = display.Display()
        self.root = self.x.screen().root
        self.processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stderr=subprocess.DEVNULL))
        wait_for("the window manager", lambda: self.root_property("_NET_SUPPORTING_WM_CHECK"))
        self.log = open(os.path.join(self.home.name, "server.log"), "w+")
        server = subprocess.Popen([self.server_path, "--log-requests"], stdout=self.log)
        self.processes.append(server)
        wait_for("the demo server",
                 lambda: "serving" in self.server_log() or server.poll() is not None)
        if server.poll() is not None:
            raise Failure(f"the demo server ended at once (exit {server.returncode})")
        return self

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        if hasattr(self, "log"):
            self.log.close()
        self.home.cleanup()

    # --- the program --------------------------------------------------------------------------

    def start(self, *arguments):
        process = subprocess.Popen([self.program_path, *arguments], env=self.env)
        self.processes.append(process)
        return process

    def start_program(self):
        """Starts the demo and answers its start-up message as a user would: Return on "OK"."""
        self.program = self.start()
        message = wait_for("the start-up message", lambda: self.find_window("信息："))
        wait_for("the start-up message to show", lambda: self.viewable(message))
        time.sleep(0.5)
        self.key(message, "Return")
        self.main = wait_for("the main window", lambda: self.find_window(min_size=(900, 400)))
        wait_for("the main window to show", lambda: self.viewable(self.main))
        time.sleep(1)

    # --- X --------------------------------------------------------------------------------------

    def atom(self, name):
        return self.x.intern_atom(name)

    def root_property(self, name):
        value = self.root.get_full_property(self.atom(name), X.AnyPropertyType)
        return list(value.value) if value else []

    def client_list(self):
        return self.root_property("_NET_CLIENT_LIST")

    def title(self, window):
        value = self.x.create_resource_object("window", window).get_full_property(
            self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        if not value:
            return ""
        return value.value.decode("utf-8", "replace") if isinstance(value.value, bytes) \
            else str(value.value)

    def find_window(self, title=None, min_size=None):
        found = self.windows(title, min_size)
        return found[0] if found else None

    def windows(self, title=None, min_size=None):
        """The program's windows in the task list, with that title or at least that size."""
        found = []
        for window in self.client_list():
            resource = self.x.create_resource_object("window", window)
            try:
                wm_class = resource.get_wm_class() or ()
                geometry = resource.get_geometry()
            except Exception:
                continue
            if not any("lumaru" in part.lower() for part in wm_class):
                continue
            if title is not None and self.title(window) != title:
                continue
            if min_size and (geometry.width < min_size[0] or geometry.height < min_size[1]):
                continue
            found.append(window)
        return found

    def viewable(self, window):
        try:
            attributes = self.x.create_resource_object("window", window).get_attributes()
        except Exception:
            return False
        return attributes.map_state == X.IsViewable

    def wm_state(self, window):
        """1 normal, 3 iconic, 0 withdrawn or gone (ICCCM's WM_STATE)."""
        try:
            value = self.x.create_resource_object("window", window).get_full_property(
                self.atom("WM_STATE"), self.atom("WM_STATE"))
        except Exception:
            return 0
        return value.value[0] if value else 0

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *map(str, arguments)], env=self.env, check=True)

    def key(self, window, name):
        """Focuses the window as a click would and types the key through XTEST, pressed and
        released."""
        self.xdotool("windowactivate", "--sync", window)
        self.xdotool("key", "--clearmodifiers", name)

    def click(self, window, x, y, repeat=1):
        self.xdotool("mousemove", "--window", window, x, y)
        time.sleep(0.2)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, 1)

    def close_through_window_manager(self, window):
        """What a task list's "close" does: asks the window manager to close the window."""
        event = protocol.event.ClientMessage(
            window=self.x.create_resource_object("window", window),
            client_type=self.atom("_NET_CLOSE_WINDOW"), data=(32, [X.CurrentTime, 2, 0, 0, 0]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask |
                             X.SubstructureNotifyMask)
        self.x.flush()

    def pointer(self):
        reply = self.root.query_pointer()
        return reply.root_x, reply.root_y

    def keys_down(self):
        return any(self.x.query_keymap())

    def server_log(self):
        self.log.flush()
        with open(self.log.name) as log:
            return log.read()

    def press_play(self):
        self.click(self.main, 12, 236)   # the panel toggle brings the top bar with "播放"
        time.sleep(0.5)
        self.click(self.main, 592, 20)   # "播放": route 0 with the address box's demo address


class ScreenReader:
    """What a screen reader hears on the accessibility bus: which control has the focus, and the
    notifications that show. The desktop says a screen reader runs (org.a11y.Status IsEnabled),
    as a desktop with one running does, before the program starts."""

    def __init__(self):
        from gi.repository import Gio, GLib
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                             GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, -1, None)
        import pyatspi
        self.pyatspi, self.context = pyatspi, GLib.MainContext.default()
        self.focus = None       # (role, name, object) of the control with the focus
        self.told = []          # names of the notifications that showed
        pyatspi.Registry.registerEventListener(self.hear, "object:state-changed:focused",
                                               "object:state-changed:showing")

    def hear(self, event):
        try:
            role, name = event.source.getRoleName(), event.source.name
        except Exception:
            return
        if event.type == "object:state-changed:focused" and event.detail1:
            self.focus = (role, name, event.source)
        elif event.type == "object:state-changed:showing" and event.detail1 \
                and role == "notification":
            self.told.append(name)

    def listen(self):
        while self.context.iteration(False):
            pass

    def wait(self, what, condition, timeout=30.0):
        def heard():
            self.listen()
            return condition()
        return wait_for(what, heard, timeout)

    def wait_focus(self, role, name=None, timeout=30.0):
        def on():
            return self.focus and self.focus[0] == role and name in (None, self.focus[1])
        return self.wait(f"the focus on the {role} {name or ''}", on, timeout)

    def focus_inside(self, name):
        """Whether the focus is in the control of that name (a browser's page, say)."""
        node = self.focus[2] if self.focus else None
        for _ in range(64):
            if node is None:
                return False
            try:
                if node.name == name:
                    return True
                node = node.parent
            except Exception:
                return False
        return False

    def showing(self, node, name, depth=4):
        """Whether a control of that name under the node shows."""
        for child in node if depth else ():
            try:
                if child.name == name:
                    return child.getState().contains(self.pyatspi.STATE_SHOWING)
                if self.showing(child, name, depth - 1):
                    return True
            except Exception:
                continue
        return False

    # What a screen reader passes through on its way to the controls, and the rows and cells of
    # lists; a page's document is the page's own.
    STRUCTURE = {"frame", "filler", "panel", "list item", "table cell", "table row",
                 "table column header", "scroll bar", "menu item", "separator", "document web"}

    def unnamed(self, window):
        """The controls of the window a screen reader could not name: no name, a name with blanks
        around it, a selector without the label that says what it is for, or a link that cannot
        be activated."""
        found = []

        def walk(node, depth):
            for child in node:
                try:
                    role, name = child.getRoleName(), child.name
                    if role not in self.STRUCTURE:
                        labelled = role != "combo box" or any(
                            relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY
                            for relation in child.getRelationSet())
                        link = role != "link" or child.queryAction().nActions > 0
                        if not name or name != name.strip() or not labelled or not link:
                            found.append(f"{role} '{name}'")
                    if role != "document web" and depth < 12:
                        walk(child, depth + 1)
                except Exception:
                    continue

        walk(window, 0)
        return found

    def window(self, name):
        """The program's window of that accessible name, if it shows."""
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is None or "lumaru" not in (app.name or ""):
                continue
            for window in app:
                try:
                    if window.name == name and \
                            window.getState().contains(self.pyatspi.STATE_SHOWING):
                        return window
                except Exception:
                    continue
        return None


# --- the scenarios --------------------------------------------------------------------------------

def minimise(session):
    session.start_program()
    session.xdotool("windowminimize", session.main)
    wait_for("the window to be minimised", lambda: session.wm_state(session.main) == 3)
    time.sleep(1)
    # Iconic, still in the task list: not withdrawn into a tray that is not there.
    if session.main not in session.client_list():
        raise Failure("the minimised main window left the task list")
    if session.wm_state(session.main) != 3:
        raise Failure(f"the main window is in WM state {session.wm_state(session.main)}, "
                      "not iconic")
    picture = os.environ.get("LUMARU_DESKTOP_SCREENSHOT")
    if picture:
        # The window manager's own window list (openbox: a middle click on the desktop).
        session.xdotool("mousemove", 1200, 700, "click", 2)
        time.sleep(1)
        subprocess.run(["import", "-window", "root", picture], env=session.env, check=True)
        session.xdotool("key", "Escape")
    session.xdotool("windowactivate", session.main)   # a click on its entry in the task list
    wait_for("the window to come back", lambda: session.viewable(session.main)
             and session.wm_state(session.main) == 1)


def second_start(session):
    session.start_program()
    address = f"{DEMO}/v_second_start.html"
    second = session.start(address)
    if second.wait(timeout=30) != 0:
        raise Failure(f"the second start ended with {second.returncode}")
    wait_for("the running program to play the address",
             lambda: f"/route/0?url={address}" in session.server_log())
    if len(session.windows(min_size=(900, 400))) != 1 or session.program.poll() is not None:
        raise Failure("the running program is not the one main window")


def full_screen(session):
    session.start_program()
    session.press_play()
    wait_for("the route page", lambda: "/route/0?url=" in session.server_log())
    # The route page's first click opens its pop-up, which the main browser plays through the
    # route; that page opens none.
    time.sleep(3)
    session.click(session.main, 531, 330)
    wait_for("the pop-up played through the route",
             lambda: f"/route/0?url={DEMO}/popup/" in session.server_log())
    time.sleep(4)                             # the clip plays in the page
    session.click(session.main, 531, 330, repeat=2)  # a double-click asks for full screen
    wait_for("the page to fill the screen",
             lambda: session.find_window(min_size=SCREEN) not in (None, session.main))
    time.sleep(1)
    session.close_through_window_manager(session.main)
    try:
        status = session.program.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end")
    if status != 0:
        raise Failure(f"the program ended with {status}")


def keyboard(session):
    reader = ScreenReader()
    session.env["QT_ACCESSIBILITY"] = "1"
    pointer = session.pointer()
    session.start_program()

    def press(*keys, window=None):
        for key in keys:
            session.key(window or session.main, key)
            time.sleep(0.15)

    # Ctrl+L: the address box, with the bars out.
    press("ctrl+l")
    reader.wait_focus("text", "输入地址")
    # The route selector, opened and picked by keys: the second route.
    press("shift+Tab")
    reader.wait_focus("combo box", "爱奇艺线路")
    press("alt+Down", "Down", "Return")
    reader.wait_focus("combo box", "腾讯线路")
    # "播放" with Enter.
    press("Tab", "Tab")
    reader.wait_focus("push button", "播放")
    press("Return")
    wait_for("the route page of the second route", lambda: "/route/1?url=" in session.server_log())
    wait_for("the film", lambda: "/media/demo-clip.mp4" in session.server_log())
    time.sleep(3)
    # F8: the next route, told as it goes ("换到线路3"; a screen reader reads the name as it
    # comes to the event, by when route 3 may have said it cannot play).
    reader.listen()
    reader.told.clear()
    press("F8")
    wait_for("the next route's page", lambda: "/route/2?url=" in session.server_log())
    reader.wait("the switch told", lambda: any(text.startswith(("换到线路3", "线路3无法播放"))
                                               for text in reader.told))

    # F6 into the page and back out.
    press("F6")
    reader.wait("the focus in the page", lambda: reader.focus_inside("视频页面"))
    press("F6")
    reader.wait_focus("text", "输入地址")

    # F11: the page alone on the screen; Esc brings it back.
    press("F11")
    full = wait_for("the page full screen", lambda: session.find_window(min_size=SCREEN))
    wait_for("the full screen to show", lambda: session.viewable(full))
    time.sleep(0.5)
    press("Escape", window=full)
    wait_for("the page back", lambda: session.find_window(min_size=SCREEN) is None)

    # A side link by Tab, fired with Enter: the search window opens; Alt+F4 closes it.
    session.key(session.main, "ctrl+l")
    for _ in range(12):
        press("Tab")
        reader.listen()
        if reader.focus and reader.focus[:2] == ("link", "视频搜索"):
            break
    reader.wait_focus("link", "视频搜索")
    # Every control of the main window named, as a screen reader reads it off the bus.
    unnamed = reader.unnamed(reader.window("Lumaru演示版"))
    if unnamed:
        raise Failure(f"controls of the main window without a name: {unnamed}")
    picture = os.environ.get("LUMARU_DESKTOP_SCREENSHOT")
    if picture:
        time.sleep(0.5)
        subprocess.run(["import", "-window", str(session.main), picture], env=session.env,
                       check=True)
    press("Return")
    search = reader.wait("the search window", lambda: reader.window("视频搜索"))
    unnamed = reader.unnamed(search)
    if unnamed:
        raise Failure(f"controls of the search window without a name: {unnamed}")
    session.xdotool("key", "--clearmodifiers", "alt+F4")
    reader.wait("the search window to close", lambda: reader.window("视频搜索") is None)

    # The side panel away: Tab to its toggle, Space.
    press("ctrl+l")
    for _ in range(24):
        press("Tab")
        reader.listen()
        if reader.focus and reader.focus[:2] == ("push button", "隐藏工具栏"):
            break
    reader.wait_focus("push button", "隐藏工具栏")
    press("space")
    toggle = reader.focus[2]
    reader.wait("the toggle to say the bars are away", lambda: toggle.name == "显示工具栏")
    if reader.showing(reader.window("Lumaru演示版"), "侧栏"):
        raise Failure("the side panel still shows")

    if session.pointer() != pointer:
        raise Failure(f"the pointer moved from {pointer} to {session.pointer()}")


SCENARIOS = {"minimise": minimise, "second-start": second_start, "full-screen": full_screen,
             "keyboard": keyboard}


def main(argv):
    if len(argv) != 4 or argv[1] not in SCENARIOS:
        print(__doc__, file=sys.stderr)
        return 2
    with Session(argv[2], argv[3]) as session:
        try:
            SCENARIOS[argv[1]](session)
            if session.keys_down():
                raise Failure("a key is still down in the X server")
        except Failure as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print(f"{argv[1]}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
