"""What the end-to-end tests need of the headless sway that `with-display --wayland` runs:
its window tree (through swaymsg), a pointer and a keyboard. A headless sway has no input
device; the wlr virtual-pointer and the virtual-keyboard protocols let a client make them,
which this module speaks over the Wayland socket itself (a few requests of the wire
protocol), so that the program receives real button and key presses and motion with the
serials a compositor accepts.
"""

import json
import os
import socket
import struct
import subprocess
import time

from harness import wait_for

BTN_LEFT = 0x110


def active():
    return bool(os.environ.get("WAYLAND_DISPLAY") and os.environ.get("SWAYSOCK"))


def tree():
    out = subprocess.run(["swaymsg", "-r", "-t", "get_tree"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def windows(node=None):
    """Every window (a node with an app id) of the tree."""
    node = tree() if node is None else node
    found = [node] if node.get("app_id") else []
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found += windows(child)
    return found


def window(app_id):
    """The window of `app_id`, or None."""
    return next((w for w in windows() if w.get("app_id") == app_id), None)


def output_size():
    out = subprocess.run(["swaymsg", "-r", "-t", "get_outputs"], check=True,
                         capture_output=True, text=True).stdout
    rect = json.loads(out)[0]["rect"]
    return rect["width"], rect["height"]


class _Connection:
    """A Wayland client connection that sends requests and reads events."""

    def __init__(self):
        path = os.environ["WAYLAND_DISPLAY"]
        if not os.path.isabs(path):
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2
        self.buffer = b""

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, *args, fds=()):
        body = b""
        for arg in args:
            if isinstance(arg, str):
                data = arg.encode() + b"\0"
                body += struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)
            else:
                body += struct.pack("<I", arg & 0xFFFFFFFF)
        message = struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body
        if fds:
            socket.send_fds(self.sock, [message], list(fds))
        else:
            self.sock.sendall(message)

    def bind_globals(self, interfaces):
        """Binds each global named in `interfaces` (name -> version); returns name -> id."""
        registry = self.new_id()
        self.send(1, 1, registry)  # wl_display.get_registry
        bound = {}
        for obj, opcode, body in self.events():
            if obj != registry or opcode != 0:
                continue
            interface = _string(body, 4)
            if interface in interfaces and interface not in bound:
                (name,) = struct.unpack_from("<I", body)
                bound[interface] = self.new_id()
                self.send(registry, 0, name, interface, interfaces[interface], bound[interface])
        missing = set(interfaces) - set(bound)
        if missing:
            raise RuntimeError(f"the compositor does not offer {', '.join(sorted(missing))}")
        return bound

    def events(self):
        """Reads what has arrived up to one wl_display.sync's answer: (object, opcode, body)."""
        callback = self.new_id()
        self.send(1, 0, callback)  # wl_display.sync
        result = []
        deadline = time.monotonic() + 30
        while True:
            while len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) < size:
                    break
                body = self.buffer[8:size]
                self.buffer = self.buffer[size:]
                if obj == 1 and word & 0xFFFF == 0:  # wl_display.error
                    _, code = struct.unpack_from("<II", body)
                    raise RuntimeError(f"Wayland protocol error {code}: {_string(body, 8)}")
                if obj == callback:
                    return result
                result.append((obj, word & 0xFFFF, body))
            if time.monotonic() > deadline:
                raise TimeoutError("the compositor did not answer")
            self.sock.settimeout(max(0.1, deadline - time.monotonic()))
            self.buffer += self.sock.recv(65536)


def _string(body, offset):
    (length,) = struct.unpack_from("<I", body, offset)
    return body[offset + 4:offset + 4 + length - 1].decode()


class VirtualPointer:
    """A pointer of the compositor's default seat, moved to absolute output coordinates."""

    MANAGER = "zwlr_virtual_pointer_manager_v1"

    def __init__(self):
        self.conn = _Connection()
        self.width, self.height = output_size()
        manager = self.conn.bind_globals({self.MANAGER: 1})[self.MANAGER]
        self.pointer = self.conn.new_id()
        self.conn.send(manager, 0, 0, self.pointer)  # create_virtual_pointer(no seat)
        self.conn.events()

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000)

    def move_to(self, x, y):
        self.conn.send(self.pointer, 1, self._time(), int(x), int(y), self.width, self.height)
        self._frame()

    def press(self, button=BTN_LEFT):
        self.conn.send(self.pointer, 2, self._time(), button, 1)
        self._frame()

    def release(self, button=BTN_LEFT):
        self.conn.send(self.pointer, 2, self._time(), button, 0)
        self._frame()

    def _frame(self):
        self.conn.send(self.pointer, 4)
        self.conn.events()

    def close(self):
        self.conn.sock.close()


_pointer = None


def pointer():
    """The one virtual pointer of this process, made at the first call and kept until the
    process ends, as a user keeps one mouse. Closing a virtual pointer takes the seat's
    pointer away from every client and a new one gives it back; a client gets the new
    device's events only once it has asked for a pointer in answer, so a press sent before
    that is lost. The page cannot tell: when a click changes what lies under the resting
    pointer, the engine fires hover events of its own there, so the page may say it sees
    the pointer before a new one reaches it."""
    global _pointer
    if _pointer is None:
        _pointer = VirtualPointer()
    return _pointer


class ClickWindow:
    """A small window of its own that, once clicked, asks the compositor for an activation
    token in the click's name, as a launcher does before it starts a program."""

    APP_ID = "e2e-launcher"
    SIZE = 120

    def __init__(self):
        self.conn = c = _Connection()
        g = c.bind_globals({"wl_compositor": 4, "wl_shm": 1, "wl_seat": 5,
                            "xdg_wm_base": 1, "xdg_activation_v1": 1})
        self.ids = g
        self.surface = c.new_id()
        c.send(g["wl_compositor"], 0, self.surface)  # create_surface
        xdg_surface = c.new_id()
        c.send(g["xdg_wm_base"], 2, xdg_surface, self.surface)  # get_xdg_surface
        toplevel = c.new_id()
        c.send(xdg_surface, 1, toplevel)  # get_toplevel
        c.send(toplevel, 3, self.APP_ID)  # set_app_id
        pointer = c.new_id()
        c.send(g["wl_seat"], 0, pointer)  # get_pointer
        self.pointer = pointer
        c.send(self.surface, 6)  # commit, to be configured
        serial = None
        while serial is None:
            for obj, opcode, body in self._events():
                if obj == xdg_surface and opcode == 0:
                    (serial,) = struct.unpack_from("<I", body)
        c.send(xdg_surface, 4, serial)  # ack_configure
        stride = self.SIZE * 4
        fd = os.memfd_create("e2e-launcher")
        os.ftruncate(fd, stride * self.SIZE)
        os.write(fd, b"\x80" * stride * self.SIZE)
        pool = c.new_id()
        c.send(g["wl_shm"], 0, pool, stride * self.SIZE, fds=[fd])  # create_pool
        os.close(fd)
        buffer = c.new_id()
        c.send(pool, 0, buffer, 0, self.SIZE, self.SIZE, stride, 1)  # xrgb8888
        c.send(self.surface, 1, buffer, 0, 0)  # attach
        c.send(self.surface, 2, 0, 0, self.SIZE, self.SIZE)  # damage
        c.send(self.surface, 6)  # commit
        self.presses = []
        self._events()

    def _events(self):
        events = self.conn.events()
        for obj, opcode, body in events:
            if obj == self.ids["xdg_wm_base"] and opcode == 0:  # ping
                self.conn.send(obj, 3, *struct.unpack_from("<I", body))
            if obj == self.pointer and opcode == 3:  # button: serial, time, button, state
                serial, _, _, state = struct.unpack_from("<IIII", body)
                if state == 1:
                    self.presses.append(serial)
        return events

    def click_for_token(self, pointer):
        """Clicks the window with `pointer` and returns the token minted for that click."""
        # The compositor sends the pointer in only once the new window is in its scene:
        # a press before that would reach nothing.
        wait_for(lambda: self._pointer_event(0, pointer), "the pointer inside the launcher")
        pointer.press()
        pointer.release()
        wait_for(self._pressed, "the launcher's click")
        c = self.conn
        token = c.new_id()
        c.send(self.ids["xdg_activation_v1"], 1, token)  # get_activation_token
        c.send(token, 0, self.presses[-1], self.ids["wl_seat"])  # set_serial
        c.send(token, 2, self.surface)  # set_surface
        c.send(token, 3)  # commit
        def minted():
            return next((_string(body, 0) for obj, opcode, body in self._events()
                         if obj == token and opcode == 0), None)

        return wait_for(minted, "the activation token")

    def _pressed(self):
        self._events()
        return bool(self.presses)

    def _pointer_event(self, opcode, pointer):
        rect = window(self.APP_ID)["rect"]
        pointer.move_to(rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
        return any(obj == self.pointer and op == opcode for obj, op, _ in self._events())

    def close(self):
        self.conn.sock.close()


KEY_A = 30

_KEYMAP_SOURCE = ('xkb_keymap { xkb_keycodes { include "evdev" }; xkb_types { include "complete" };'
                  ' xkb_compat { include "complete" }; xkb_symbols { include "pc+us" }; };\n')


class VirtualKeyboard:
    """A keyboard of the compositor's default seat (the virtual-keyboard protocol), with a
    US layout compiled by xkbcomp; its keys go to the window that has the focus."""

    MANAGER = "zwp_virtual_keyboard_manager_v1"

    def __init__(self):
        keymap = subprocess.run(["xkbcomp", "-xkb", "-I/usr/share/X11/xkb", "-", "-"],
                                input=_KEYMAP_SOURCE.encode(), capture_output=True,
                                check=True).stdout + b"\0"
        self.conn = _Connection()
        bound = self.conn.bind_globals({self.MANAGER: 1, "wl_seat": 1})
        self.keyboard = self.conn.new_id()
        self.conn.send(bound[self.MANAGER], 0, bound["wl_seat"], self.keyboard)
        fd = os.memfd_create("keymap")
        os.write(fd, keymap)
        self.conn.send(self.keyboard, 0, 1, len(keymap), fds=[fd])  # keymap(XKB_V1, fd, size)
        os.close(fd)
        self.conn.events()

    def tap(self, key=KEY_A):
        now = int(time.monotonic() * 1000)
        self.conn.send(self.keyboard, 1, now, key, 1)
        self.conn.send(self.keyboard, 1, now + 1, key, 0)
        self.conn.events()

    def close(self):
        self.conn.sock.close()
