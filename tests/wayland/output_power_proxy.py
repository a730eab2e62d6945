# SPDX-License-Identifier: MIT
"""A Wayland connection proxy that stands in for the displays' power as a compositor reports it:
sway offers the output power protocol, but headless outputs cannot be powered off (its `dpms
off` fails on them), so they are always on. The proxy hides sway's global and offers its own.

Run as the session's user with the upstream socket's name; it listens on a socket of its own
beside it (printed as "ready NAME"), passes every message through both ways (file descriptors
included), and answers the protocol itself: its global is offered first, each power object is
told its output's mode at once and again at each change, and one that asks while another
object of the same output is alive gets `failed`, as the compositor's own implementation does
(control of an output's power is exclusive). Placeholder `wl_display.sync` requests keep the
compositor's view of the client's object ids contiguous. Told to, it also holds back the frame
callbacks of surfaces whose outputs are all off until one comes on, as a compositor that shows
no frames on an output that is off does (headless sway goes on sending them).

Commands on standard input, one a line, each answered by one line on standard output:
  off NAME|*    power the output(s) off (no display is touched)
  on NAME|*     power them on
  refuse NAME|* answer later questions about the output(s) with `failed`
  frames held   hold back frame callbacks as above (`frames sent`: pass them on)
  report        JSON: {"asked": N, "set_mode": N, "held_longest": seconds}
"""
import json
import os
import selectors
import socket
import struct
import sys
import time

GLOBAL_NAME = 0xFFFF0001
MANAGER = b"zwlr_output_power_manager_v1"
MAX_FDS = 28  # what one receive on the other side takes


def string_arg(body, at):
    n = struct.unpack_from("<I", body, at)[0]
    return body[at + 4:at + 4 + max(n - 1, 0)], at + 4 + (n + 3) // 4 * 4


def message(obj, opcode, args=b""):
    return struct.pack("<II", obj, (8 + len(args)) << 16 | opcode) + args


def wl_string(text):
    data = text + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class State:
    def __init__(self):
        self.modes = {}  # output name -> 0 off, 1 on
        self.refused = set()
        self.hold_frames = False
        self.asked = 0
        self.set_mode = 0
        self.held = []  # seconds each power object lived
        self.links = []

    def mode(self, name):
        return self.modes.get(name, self.modes.get("*", 1))


class Link:
    """One client's connection and its own upstream one."""

    def __init__(self, state, client, upstream):
        self.state, self.client, self.upstream = state, client, upstream
        self.buf = {client: b"", upstream: b""}
        self.fds = {client: [], upstream: []}  # received, to pass on with the next bytes sent on
        self.registries = set()
        self.outputs = {}  # wl_output id -> name (once told)
        self.manager = None
        self.powers = {}  # power object id -> [wl_output id, created at]
        self.failed = set()  # power objects told `failed`, until the client destroys them
        self.compositors = set()
        self.surfaces = {}  # wl_surface id -> wl_output ids it is on
        self.frames = {}  # frame callback id -> wl_surface id
        self.held = {}  # frame callback id -> messages held back for it
        self.placeholders = set()  # ids the compositor knows as wl_callback

    def peer(self, sock):
        return self.upstream if sock is self.client else self.client

    def send(self, sock, data, fds=()):
        fds = list(fds)
        while data:
            chunk, fds = fds[:MAX_FDS], fds[MAX_FDS:]
            anc = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("%di" % len(chunk), *chunk))] if chunk else []
            # Descriptors beyond one receive's worth ride on the next bytes.
            n = sock.sendmsg([data[:4] if fds else data[:65536]], anc)
            for fd in chunk:
                os.close(fd)
            data = data[n:]

    def readable(self, sock):
        data, anc, _, _ = sock.recvmsg(65536, socket.CMSG_SPACE(MAX_FDS * 4))
        if not data:
            return False
        for level, kind, raw in anc:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                self.fds[sock] += list(struct.unpack("%di" % (len(raw) // 4), raw[:len(raw) // 4 * 4]))
        buf = self.buf[sock] + data
        out, back = b"", b""
        while len(buf) >= 8:
            obj, word = struct.unpack_from("<II", buf)
            size, opcode = word >> 16, word & 0xFFFF
            if size < 8 or len(buf) < size:
                break
            body, msg, buf = buf[8:size], buf[:size], buf[size:]
            if sock is self.client:
                fwd, reply = self.from_client(obj, opcode, body, msg)
            else:
                fwd, reply = self.from_compositor(obj, opcode, body, msg)
            out += fwd
            back += reply
        self.buf[sock] = buf
        peer = self.peer(sock)
        fds, self.fds[sock] = self.fds[sock], []
        if out or fds:
            if not out:  # descriptors travel with bytes: keep them for the next ones
                self.fds[sock] = fds
            else:
                self.send(peer, out, fds)
        if back:
            self.send(sock, back)
        return True

    def placeholder(self, new_id):
        self.placeholders.add(new_id)
        return message(1, 0, struct.pack("<I", new_id))

    def from_client(self, obj, opcode, body, msg):
        if obj == 1 and opcode == 1:
            registry = struct.unpack_from("<I", body)[0]
            self.registries.add(registry)
            offer = message(registry, 0, struct.pack("<I", GLOBAL_NAME) + wl_string(MANAGER) + struct.pack("<I", 1))
            return msg, offer
        if obj in self.registries and opcode == 0:
            name = struct.unpack_from("<I", body)[0]
            iface, at = string_arg(body, 4)
            new_id = struct.unpack_from("<I", body, at + 4)[0]
            if name == GLOBAL_NAME:
                self.manager = new_id
                return self.placeholder(new_id), b""
            if iface == b"wl_output":
                self.outputs[new_id] = None
            elif iface == b"wl_compositor":
                self.compositors.add(new_id)
            return msg, b""
        if obj in self.compositors and opcode == 0:
            self.surfaces[struct.unpack_from("<I", body)[0]] = set()
        if obj in self.surfaces:
            if opcode == 3:
                self.frames[struct.unpack_from("<I", body)[0]] = obj
            elif opcode == 0:  # destroyed: nothing of it is shown any more
                del self.surfaces[obj]
                self.release(lambda cb: self.frames.get(cb) == obj)
        if obj == self.manager and self.manager is not None:
            if opcode == 0:
                power, output = struct.unpack_from("<II", body)
                return self.placeholder(power), self.ask(power, output)
            return b"", b""  # destroy
        if obj in self.failed:
            if opcode == 1:
                self.failed.discard(obj)
            return b"", b""
        if obj in self.powers:
            if opcode == 0:
                self.state.set_mode += 1
                return b"", b""
            self.state.held.append(time.monotonic() - self.powers.pop(obj)[1])
            return b"", b""
        return msg, b""

    def ask(self, power, output):
        self.state.asked += 1
        name = self.outputs.get(output)
        busy = any(o == output for o, _ in self.powers.values()) or any(
            name is not None and link.outputs.get(o) == name
            for link in self.state.links if link is not self for o, _ in link.powers.values())
        if busy or name in self.state.refused or "*" in self.state.refused:
            self.failed.add(power)
            return message(power, 1)
        self.powers[power] = [output, time.monotonic()]
        return message(power, 0, struct.pack("<I", self.state.mode(name)))

    def from_compositor(self, obj, opcode, body, msg):
        if obj in self.placeholders and opcode == 0:
            return b"", b""  # the placeholder's done
        if obj == 1 and opcode == 1:
            gone = struct.unpack_from("<I", body)[0]
            self.placeholders.discard(gone)
            if gone in self.held:  # after the held done, as it came
                self.held[gone].append(msg)
                return b"", b""
            self.frames.pop(gone, None)
        if obj in self.registries and opcode == 0 and string_arg(body, 4)[0] == MANAGER:
            return b"", b""  # the compositor's own, always on
        if obj in self.outputs and opcode == 4:
            self.outputs[obj] = string_arg(body, 0)[0].decode()
        if obj in self.surfaces and opcode in (0, 1):
            output = struct.unpack_from("<I", body)[0]
            (self.surfaces[obj].add if opcode == 0 else self.surfaces[obj].discard)(output)
        if obj in self.frames and opcode == 0 and self.state.hold_frames and self.dark(self.frames[obj]):
            self.held[obj] = [msg]
            return b"", b""
        return msg, b""

    def dark(self, surface):
        outputs = self.surfaces.get(surface)
        return bool(outputs) and all(self.state.mode(self.outputs.get(o)) == 0 for o in outputs)

    def release(self, which):
        out = b""
        for cb in [cb for cb in self.held if which(cb)]:
            messages = self.held.pop(cb)
            out += b"".join(messages)
            if len(messages) > 1:  # its delete_id came meanwhile
                self.frames.pop(cb, None)
        if out:
            self.send(self.client, out)

    def tell(self, names):
        events = b""
        for power, (output, _) in self.powers.items():
            name = self.outputs.get(output)
            if "*" in names or name in names:
                events += message(power, 0, struct.pack("<I", self.state.mode(name)))
        if events:
            self.send(self.client, events)
        self.release(lambda cb: not self.dark(self.frames.get(cb)))

    def held_now(self):
        now = time.monotonic()
        return [now - since for _, since in self.powers.values()]


def main():
    runtime = os.environ["XDG_RUNTIME_DIR"]
    upstream_path = os.path.join(runtime, sys.argv[1])
    name = sys.argv[2]
    path = os.path.join(runtime, name)
    if os.path.exists(path):
        os.unlink(path)
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(8)
    state = State()
    sel = selectors.DefaultSelector()
    sel.register(listener, selectors.EVENT_READ, "accept")
    sel.register(sys.stdin, selectors.EVENT_READ, "command")
    print("ready", name, flush=True)
    while True:
        for key, _ in sel.select():
            if key.data == "accept":
                client, _ = listener.accept()
                upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                upstream.connect(upstream_path)
                link = Link(state, client, upstream)
                state.links.append(link)
                sel.register(client, selectors.EVENT_READ, link)
                sel.register(upstream, selectors.EVENT_READ, link)
            elif key.data == "command":
                line = sys.stdin.readline()
                if not line:
                    os.unlink(path)
                    return
                words = line.split()
                if words[0] in ("off", "on"):
                    state.modes[words[1]] = 0 if words[0] == "off" else 1
                    if words[1] == "*":
                        state.modes = {"*": state.modes["*"]}
                    for link in state.links:
                        link.tell({words[1]})
                    print("ok", flush=True)
                elif words[0] == "frames":
                    state.hold_frames = words[1] == "held"
                    for link in state.links:
                        link.release(lambda cb: not state.hold_frames)
                    print("ok", flush=True)
                elif words[0] == "refuse":
                    state.refused.add(words[1])
                    print("ok", flush=True)
                elif words[0] == "report":
                    held = state.held + [h for link in state.links for h in link.held_now()]
                    print(json.dumps({"asked": state.asked, "set_mode": state.set_mode,
                                      "held_longest": max(held, default=0)}), flush=True)
            else:
                link = key.data
                try:
                    alive = link.readable(key.fileobj)
                except OSError:
                    alive = False
                if not alive:
                    for s in (link.client, link.upstream):
                        sel.unregister(s)
                        s.close()
                    for fds in link.fds.values():
                        for fd in fds:
                            os.close(fd)
                    state.links.remove(link)


if __name__ == "__main__":
    main()
