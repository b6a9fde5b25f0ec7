#!/usr/bin/env python3
"""The residents' pages in a real browser: Debian's chromium, headless, at a telephone's width.

Signs a household in as a resident would (the code typed into the form, Enter pressed), then
takes a screenshot of each page and opens the household's latest receipt PDF, and saves all of
them into OUT. Checks on the way that the pages came up (the owed page's heading, the receipt's
content type) and that the browser reported no violation of the pages' security policy.

    tests/web/browser_check.py URL BUILDING ROOM CODE OUT

URL is the service's address (http://127.0.0.1:PORT/). tests/web/browser-check.sh makes a demo
database, starts the service and runs this. Not part of the ctest run: it needs chromium.
Speaks the browser's DevTools protocol over a WebSocket of its own (the standard library has no
WebSocket client).
"""
import base64, json, os, shutil, socket, struct, subprocess, sys, tempfile, time, urllib.request

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]


class Socket:
    """A WebSocket client, text frames only, enough for the DevTools protocol."""

    def __init__(self, url):
        host_port, path = url[len("ws://"):].split("/", 1)
        host, port = host_port.split(":")
        self.s = socket.create_connection((host, int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n"
                        f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.s.recv(1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise RuntimeError(head.decode(errors="replace"))

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                bytes([0x80 | 127]) + struct.pack(">Q", n))
        self.s.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def exact(self, n):
        out = b""
        while len(out) < n:
            piece = self.s.recv(n - len(out))
            if not piece:
                raise EOFError
            out += piece
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self.exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self.exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self.exact(8))[0]
            message += self.exact(n)
            if b0 & 0x80:
                return message.decode()


class Browser:
    def __init__(self, profile):
        self.proc = subprocess.Popen(["chromium", *FLAGS, f"--user-data-dir={profile}",
                                      "--remote-debugging-port=0", "--window-size=390,844", "about:blank"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        active = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(active) and len(open(active).read().split("\n")) >= 2:
                break
            time.sleep(0.1)
        port = open(active).read().split("\n")[0]
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(p for p in pages if p["type"] == "page")
        self.ws = Socket(page["webSocketDebuggerUrl"])
        self.next = 0
        self.events = []

    def call(self, method, **params):
        self.next += 1
        self.ws.send(json.dumps({"id": self.next, "method": method, "params": params}))
        while True:
            m = json.loads(self.ws.receive())
            if m.get("id") == self.next:
                if "error" in m:
                    raise RuntimeError(f"{method}: {m['error']}")
                return m["result"]
            self.events.append(m)

    def wait_for(self, event, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            for i, m in enumerate(self.events):
                if m.get("method") == event:
                    return self.events.pop(i)
            self.events.append(json.loads(self.ws.receive()))
        raise TimeoutError(event)

    def go(self, url):
        self.events.clear()
        self.call("Page.navigate", url=url)
        self.wait_for("Page.loadEventFired")

    def text(self, expression):
        return self.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")

    def shot(self, path):
        data = self.call("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        print("screenshot:", path)

    def close(self):
        self.proc.terminate()
        self.proc.wait(30)


def main():
    url, building, room, code, out = sys.argv[1:6]
    os.makedirs(out, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="estate-web-browser-")
    browser = Browser(profile)
    problems = []
    try:
        b = browser
        b.call("Page.enable")
        b.call("Log.enable")
        b.call("Network.enable")
        b.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=2, mobile=True)
        # The QR code of a bill leads here, building and room filled in.
        b.go(f"{url}login?building={urllib.parse.quote(building)}&room={urllib.parse.quote(room)}")
        b.shot(os.path.join(out, "1-sign-in.png"))
        # The resident types the code and presses Enter.
        b.text("document.getElementById('code').focus()")
        b.call("Input.insertText", text=code.lower().replace("-", ""))
        b.events.clear()
        for kind in ("keyDown", "keyUp"):
            b.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13,
                   text="\r" if kind == "keyDown" else "")
        b.wait_for("Page.loadEventFired")
        heading = b.text("document.querySelector('h1') && document.querySelector('h1').textContent")
        if heading != "应缴费用":
            problems.append(f"after signing in the page is {heading!r}, not 应缴费用")
        b.shot(os.path.join(out, "2-owed.png"))
        for name, path in (("3-charges.png", "charges"), ("4-payments.png", "payments")):
            b.go(url + path)
            b.shot(os.path.join(out, name))
        receipt = b.text("(document.querySelector('a[href$=\".pdf\"]') || {}).href")
        if not receipt:
            problems.append("the payments page lists no receipt")
        else:
            b.events.clear()
            b.call("Page.navigate", url=receipt)
            response = b.wait_for("Network.responseReceived")["params"]["response"]
            kind = response["headers"].get("Content-Type") or response["headers"].get("content-type")
            if kind != "application/pdf" or response["status"] != 200:
                problems.append(f"the receipt came as {response['status']} {kind}")
            time.sleep(3)  # the PDF viewer draws the pages after the load
            b.shot(os.path.join(out, "5-receipt.png"))
        for m in b.events:
            if m.get("method") == "Log.entryAdded" and "Content Security Policy" in m["params"]["entry"].get("text", ""):
                problems.append(m["params"]["entry"]["text"])
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    for p in problems:
        print("PROBLEM:", p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    import urllib.parse
    main()
