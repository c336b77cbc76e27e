#!/usr/bin/python3
"""Reads the desktop program's accessibility tree as a screen reader (Orca) does, through AT-SPI.

Usage: accessibility_tree.py GUI_PROGRAM, on an X display and a private session bus
(tests/desktop/with_openbox.sh dbus-run-session -- accessibility_tree.py ...).

Starts the accessibility bus, a local notice server with a banner, and the program with Qt's
AT-SPI bridge on; then checks the name, role and action of every control of the main window,
that every control which takes the focus has a name, in the help and decryption windows too
(opened through the buttons' AT-SPI actions), and that "EST 退出" ends the program.
"""

import http.server
import os
import pathlib
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

import pyatspi  # noqa: E402

WAIT_SECONDS = 20
BANNER_LINK = "https://example.com/banner"
MAIN_CAPTION = "翎川BT转磁力链接工具"

failures = []
started = time.monotonic()


def note(step):
    print(f"{time.monotonic() - started:6.2f} s  {step}", flush=True)


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """Calls probe() until it gives something, handling the bus's signals in between."""
    deadline = time.monotonic() + seconds
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise TimeoutError(f"no {what} after {seconds} s")
        time.sleep(0.1)


def bmp_picture(width, height):
    """A 24-bit BMP of one colour: the banner picture."""
    row = bytes([204, 151, 48]) * width
    row += b"\0" * (-len(row) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def serve_notice(folder):
    """The notice server on a loopback port of its own: a notice, a banner page and its picture."""
    site = pathlib.Path(folder)

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args):
            super().__init__(*args, directory=str(site))

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    (site / "ioohqq.html").write_bytes("公告：欢迎使用。".encode("gbk"))
    (site / "raze1.html").write_bytes(f"http://127.0.0.1:{port}/banner.bmp\r\n{BANNER_LINK}\r\n".encode())
    (site / "banner.bmp").write_bytes(bmp_picture(333, 88))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, port


def start_accessibility_bus():
    """at-spi-bus-launcher as the session's service file names it, and the status a screen reader sets."""
    service = pathlib.Path("/usr/share/dbus-1/services/org.a11y.Bus.service").read_text()
    launcher = next(line.split("=", 1)[1] for line in service.splitlines() if line.startswith("Exec="))
    process = subprocess.Popen([launcher.split()[0], "--launch-immediately"])
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def set_enabled():
        try:
            session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                              GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                              None, Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
            return True
        except GLib.Error:
            return False

    wait_for("accessibility bus", set_enabled)
    return process


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except GLib.Error:
        return []


def walk(node):
    yield node
    # A table's cells are its rows, not controls.
    if node.getRole() == pyatspi.ROLE_TABLE:
        return
    for child in children(node):
        if child is not None:
            yield from walk(child)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clear_cache()
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window_named(app, caption):
    app.clear_cache()
    for window in children(app):
        if window is not None and window.name == caption:
            return window
    return None


def controls(window):
    """Every object of a window by (role, name); fresh from the program, not from an old cache."""
    found = {}
    for node in walk(window):
        node.clear_cache()
        found.setdefault((node.getRole(), node.name), node)
    return found


def action_names(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(window, button):
    """Presses a button of the window through its AT-SPI action; False when there is none."""
    node = controls(window).get((pyatspi.ROLE_PUSH_BUTTON, button))
    if not check(node is not None and "Press" in action_names(node), f"no button {button!r} to press"):
        return False
    action = node.queryAction()
    action.doAction(action_names(node).index("Press"))
    return True


def check_every_focusable_control_is_named(window, caption):
    for node in walk(window):
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSABLE) and node.getRole() not in (pyatspi.ROLE_TABLE_CELL,):
            check(node.name.strip() != "", f"{caption}: a focusable {node.getRoleName()} without a name")


def check_main_window(window):
    found = controls(window)
    expected = [
        (pyatspi.ROLE_PUSH_BUTTON, "单个BT转换"),
        (pyatspi.ROLE_PUSH_BUTTON, "批量转换"),
        (pyatspi.ROLE_PUSH_BUTTON, "解密数据"),
        (pyatspi.ROLE_PUSH_BUTTON, "关于 帮助"),
        (pyatspi.ROLE_PUSH_BUTTON, "EST 退出"),
        (pyatspi.ROLE_CHECK_BOX, "为将要保存的链接整体加密"),
        (pyatspi.ROLE_CHECK_BOX, "批量保存时添加链接名称"),
        (pyatspi.ROLE_TEXT, "加密密码："),  # the password box, named by its label
        (pyatspi.ROLE_TEXT, "公告"),
        (pyatspi.ROLE_TABLE, "本地BT文件列表"),
        (pyatspi.ROLE_TABLE, "磁力链接列表"),
    ]
    for role, name in expected:
        node = found.get((role, name))
        if not check(node is not None, f"main window: no {Atspi.role_get_name(role)} named {name!r}"):
            continue
        check(node.getState().contains(pyatspi.STATE_FOCUSABLE), f"main window: {name!r} takes no focus")
        if role == pyatspi.ROLE_PUSH_BUTTON:
            check("Press" in action_names(node), f"main window: {name!r} cannot be pressed")
    # The title strip's boxes come after the strip's other controls, as they are seen.
    names = [node.name for node in walk(window) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON]
    check(names == ["单个BT转换", "批量转换", "解密数据", "关于 帮助", "EST 退出"], f"main window: buttons in order {names}")
    check_every_focusable_control_is_named(window, "main window")


def check_banner(window):
    """Once the fetch has shown the picture, the banner is an image described by its link."""
    def banner():
        node = controls(window).get((pyatspi.ROLE_IMAGE, "横幅"))
        return node if node is not None and node.description == BANNER_LINK else None

    try:
        wait_for("banner picture described by its link", banner)
    except TimeoutError as error:
        check(False, f"main window: {error}; seen {[(n.getRoleName(), n.name, n.description) for n in walk(window)]}")


def open_and_check(app, window, button, caption, expected):
    if not press(window, button):
        return
    opened = wait_for(f"window {caption!r}", lambda: window_named(app, caption))
    found = controls(opened)
    for role, name in expected:
        check((role, name) in found, f"{caption}: no {Atspi.role_get_name(role)} named {name!r}")
    check_every_focusable_control_is_named(opened, caption)


def main(program):
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "site"))
        launcher = start_accessibility_bus()
        note("accessibility bus up")
        server, port = serve_notice(os.path.join(work, "site"))
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           BT2MAGNET_NOTICE_HOST=f"127.0.0.1:{port}", XDG_CONFIG_HOME=os.path.join(work, "config"),
                           LANG="zh_CN.UTF-8")
        gui = subprocess.Popen([program], env=environment)
        try:
            app = wait_for("program on the accessibility bus", lambda: application_of(gui.pid))
            window = wait_for("main window", lambda: window_named(app, MAIN_CAPTION))
            note("main window on the bus")
            check_main_window(window)
            check_banner(window)
            note("main window checked")
            open_and_check(app, window, "关于 帮助", "使用帮助", [
                (pyatspi.ROLE_TREE, "帮助目录"),
                (pyatspi.ROLE_TEXT, "帮助内容"),
            ])
            open_and_check(app, window, "解密数据", "翎川BT转换器解密窗口", [
                (pyatspi.ROLE_TEXT, "将要解密的文件路径："),
                (pyatspi.ROLE_PUSH_BUTTON, "选 择"),
                (pyatspi.ROLE_TEXT, "解密密码："),
                (pyatspi.ROLE_PUSH_BUTTON, "开始解密"),
                (pyatspi.ROLE_TEXT, "解密结果"),
            ])
            # The exit box ends the program, every window with it.
            note("help and decryption windows checked")
            if press(window, "EST 退出"):
                try:
                    check(gui.wait(WAIT_SECONDS) == 0, f"EST 退出: exit status {gui.returncode}")
                except subprocess.TimeoutExpired:
                    check(False, "EST 退出 did not end the program")
        except TimeoutError as error:
            check(False, str(error))
        finally:
            for process in (gui, launcher):
                if process.poll() is None:
                    process.send_signal(signal.SIGTERM)
                    try:
                        process.wait(5)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        process.wait()
            server.shutdown()
    print("accessibility tree:", "ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: accessibility_tree.py GUI_PROGRAM")
    sys.exit(main(sys.argv[1]))
