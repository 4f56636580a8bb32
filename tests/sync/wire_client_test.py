#!/usr/bin/python3
"""A client of the sync wire protocol written from the protocol alone, with
Python's standard library, against one device process: signing and the
request guard, routing, body caps, browser refusals and malformed HTTP.

    wire_client_test.py <sync_device_child>
"""

import base64
import gzip
import hashlib
import hmac
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest

CHILD = sys.argv[1] if len(sys.argv) > 1 else None
PEER = "00000000000000aa"
PEER_SECRET = base64.b64encode(bytes(range(32))).decode()
JSON_CAP = 4096


def token(secret, method, path, slot):
    text = f"{method}|{path}|{slot}".encode()
    return base64.b64encode(hmac.new(base64.b64decode(secret), text, hashlib.sha256).digest()).decode()


def derive(group, one, two):
    low, high = sorted([one, two])
    return base64.b64encode(
        hmac.new(base64.b64decode(group), f"pair|{low}|{high}".encode(), hashlib.sha256).digest()).decode()


def slot_now():
    return int(time.time() * 1000) // 60000


class Device:
    def __init__(self, folder):
        env = dict(os.environ, HOME=folder, XDG_DATA_HOME=folder, XDG_CONFIG_HOME=folder)
        self.process = subprocess.Popen(
            [CHILD, os.path.join(folder, "lib"), "--json-cap", str(JSON_CAP), "--idle-ms", "60000"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        ready = json.loads(self.process.stdout.readline())
        self.id, self.port, self.next = ready["device"], ready["port"], 1

    def call(self, **command):
        command["id"] = self.next
        self.next += 1
        self.process.stdin.write((json.dumps(command) + "\n").encode())
        self.process.stdin.flush()
        while True:
            reply = json.loads(self.process.stdout.readline())
            if reply.get("id") == command["id"]:
                if "error" in reply:
                    raise RuntimeError(reply["error"])
                return reply["result"]

    def close(self):
        self.process.stdin.close()
        self.process.wait(20)


def raw_exchange(port, data, read_all=True):
    """Sends bytes on a fresh connection and returns what comes back until
    the server closes it (or the first answer when read_all is false)."""
    with socket.create_connection(("127.0.0.1", port), timeout=20) as sock:
        sock.sendall(data)
        received = b""
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                return received
            received += chunk
            if not read_all and b"\r\n\r\n" in received:
                return received


def status_of(raw):
    return int(raw.split(b" ", 2)[1])


class WireTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.device = Device(cls.folder.name)
        cls.device.call(cmd="trust", peer=PEER, secret=PEER_SECRET, name="Wire client")

    @classmethod
    def tearDownClass(cls):
        cls.device.close()
        cls.folder.cleanup()

    def request(self, method, path, body=b"", headers=None, sign=None):
        """sign: None for an unsigned request, else (device, secret, slot)."""
        import http.client
        connection = http.client.HTTPConnection("127.0.0.1", self.device.port, timeout=20)
        all_headers = {"content-type": "application/json"}
        if sign:
            device, secret, slot = sign
            all_headers.update({"x-device": device, "x-slot": str(slot),
                                "x-auth": token(secret, method, path, slot)})
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        answer = connection.getresponse()
        data = answer.read()
        if answer.getheader("content-encoding") == "gzip":
            data = gzip.decompress(data)
        result = (answer.status, json.loads(data) if data.startswith(b"{") else data, answer)
        connection.close()
        return result

    def signed(self, method, path, body=b"", slot_offset=0, headers=None):
        return self.request(method, path, body, headers, (PEER, PEER_SECRET, slot_now() + slot_offset))

    def test_the_guard_refuses_what_it_cannot_trust(self):
        own = self.device.id
        cases = [
            ("unsigned", None, "/manifest", 401, "unbound"),
            ("own id", (own, PEER_SECRET, slot_now()), "/manifest", 401, "unbound"),
            ("unknown device", ("00000000000000cc", PEER_SECRET, slot_now()), "/manifest", 401, "unbound"),
            ("forged token", (PEER, base64.b64encode(b"x" * 32).decode(), slot_now()), "/manifest", 403, "bad-auth"),
            ("expired slot", (PEER, PEER_SECRET, slot_now() - 3), "/manifest", 403, "bad-auth"),
            ("slot too far ahead", (PEER, PEER_SECRET, slot_now() + 3), "/manifest", 403, "bad-auth"),
            ("unsigned range digests", None, "/manifest/ranges", 401, "unbound"),
            ("forged token for range digests", (PEER, base64.b64encode(b"x" * 32).decode(), slot_now()),
             "/manifest/ranges", 403, "bad-auth"),
        ]
        for name, sign, path, status, error in cases:
            with self.subTest(name):
                code, body, _ = self.request("POST", path, b"{}", sign=sign)
                self.assertEqual((code, body["error"], body["device"]), (status, error, own))

    def test_a_token_covers_only_its_own_method_and_path(self):
        slot = slot_now()
        stolen = token(PEER_SECRET, "POST", "/push", slot)
        for method, path in [("POST", "/manifest"), ("POST", "/manifest/ranges"), ("GET", "/push")]:
            with self.subTest(f"{method} {path}"):
                code, body, _ = self.request(method, path, b"{}", headers={
                    "x-device": PEER, "x-slot": str(slot), "x-auth": stolen})
                self.assertEqual((code, body["error"]), (403, "bad-auth"))

    def test_neighbouring_slots_pass_and_unknown_routes_answer_after_the_guard(self):
        for offset in (-1, 0, 1):
            with self.subTest(offset=offset):
                code, body, _ = self.signed("GET", "/nothing-here", slot_offset=offset)
                self.assertEqual((code, body), (404, {"error": "not found"}))
        code, body, _ = self.request("GET", "/nothing-here")
        self.assertEqual((code, body["error"]), (401, "unbound"))

    def test_routing(self):
        cases = [
            ("OPTIONS", "/manifest", {}, False, 404, {"error": "not found"}),
            ("OPTIONS", "/clip", {"origin": "https://page.example"}, False, 404, {"error": "not found"}),
            ("GET", "/media/a%2Fb", {}, True, 404, {"error": "no media"}),
            ("POST", "/media/a%2Fb", {}, True, 400, {"error": "bad name"}),
            ("POST", "/media/..", {}, True, 400, {"error": "bad name"}),
            ("PUT", "/media/x.png", {}, True, 404, {"error": "not found"}),
            ("GET", "/media/%zz", {}, True, 500, {"error": "invalid percent-encoding"}),
            ("GET", "/group/evict", {}, True, 405, {"error": "method"}),
            ("POST", "/manifest", {}, True, 500, {"error": "body is not a JSON object"}),
        ]
        for method, path, headers, sign, status, expected in cases:
            with self.subTest(f"{method} {path}"):
                body = b"[]" if path == "/manifest" else b""
                if sign:
                    code, answer, _ = self.signed(method, path, body, headers=headers)
                else:
                    code, answer, _ = self.request(method, path, body, headers=headers)
                self.assertEqual((code, answer), (status, expected))

    def test_hello_and_manifest_answers(self):
        code, body, _ = self.request("GET", "/hello")
        self.assertEqual(code, 200)
        self.assertEqual(list(body), ["app", "device", "name"])
        self.assertEqual((body["app"], body["device"]), ("tessaline", self.device.id))

        manifest = json.dumps({"device": PEER, "device_name": "Wire client", "mesh_peers": [],
                               "notes": [{"uuid": "missing-here", "hlc": "5-0000-aa", "h": "0-811c9dc5"}]})
        code, answer, response = self.signed("POST", "/manifest", manifest.encode(),
                                             headers={"accept-encoding": "gzip"})
        self.assertEqual(code, 200)
        self.assertEqual(response.getheader("content-encoding"), "gzip")
        self.assertEqual(list(answer), [
            "device", "device_name", "mesh_secret", "mesh_hlc", "mesh_peers", "give", "need", "need_media",
            "give_projects", "need_projects", "give_memory_scenes", "need_memory_scenes",
            "give_memory_items", "need_memory_items", "give_annotations", "need_annotations"])
        self.assertEqual(answer["need"], ["missing-here"])
        self.assertEqual(len(answer["mesh_secret"]), 44)
        # A device that signs with the group's derived secret is trusted at once.
        newcomer = "00000000000000dd"
        code, _, _ = self.request("POST", "/manifest", b"{}", sign=(
            newcomer, derive(answer["mesh_secret"], self.device.id, newcomer), slot_now()))
        self.assertEqual(code, 200)
        peers = {row["peer_id"]: row for row in self.device.call(cmd="peers")}
        self.assertEqual(peers[newcomer]["name"], "")

    def test_browsers_cannot_reach_the_signed_routes(self):
        rebound = "rebound.example:47821"
        for headers in ({"origin": "https://page.example"}, {"host": rebound, "sec-fetch-mode": "cors"},
                        {"host": rebound, "origin": "http://" + rebound}):
            with self.subTest(headers=headers):
                code, body, _ = self.signed("POST", "/manifest", b"{}", headers=headers)
                self.assertEqual((code, body), (403, {"error": "forbidden"}))
        # A client that is not a browser may reach the device by a typed name.
        code, _, _ = self.signed("POST", "/manifest", b"{}", headers={"host": rebound})
        self.assertEqual(code, 200)

    def test_an_over_cap_body_is_refused_before_it_is_read(self):
        path = "/manifest"
        slot = slot_now()
        head = (f"POST {path} HTTP/1.1\r\nhost: 127.0.0.1\r\nx-device: {PEER}\r\nx-slot: {slot}\r\n"
                f"x-auth: {token(PEER_SECRET, 'POST', path, slot)}\r\n")
        # Announced too large: the answer comes although no body byte was sent.
        raw = raw_exchange(self.device.port, (head + "content-length: 100000000\r\n\r\n").encode(), read_all=False)
        self.assertEqual(status_of(raw), 413)
        # Streamed in chunks: refused once the cap is passed.
        with socket.create_connection(("127.0.0.1", self.device.port), timeout=20) as sock:
            sock.sendall((head + "transfer-encoding: chunked\r\n\r\n").encode())
            chunk = b"1000\r\n" + b"x" * 0x1000 + b"\r\n"
            answer = b""
            for _ in range(64):
                try:
                    sock.sendall(chunk)
                except OSError:
                    break
                sock.settimeout(0.0)
                try:
                    answer += sock.recv(65536)
                except BlockingIOError:
                    pass
                sock.settimeout(20)
                if answer:
                    break
            sock.settimeout(20)
            while b"\r\n\r\n" not in answer:
                more = sock.recv(65536)
                if not more:
                    break
                answer += more
            self.assertEqual(status_of(answer), 413)

    def test_malformed_requests_never_stop_the_service(self):
        slow = socket.create_connection(("127.0.0.1", self.device.port), timeout=20)
        slow.sendall(b"GET /hel")  # a client that trickles and never finishes
        cases = [
            ("bad request line", b"NOT-HTTP\r\n\r\n"),
            ("invalid chunk size", b"POST /hello HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\nzz\r\n"),
            ("huge header", b"GET /hello HTTP/1.1\r\nx-big: " + b"a" * 200000 + b"\r\n\r\n"),
        ]
        for name, data in cases:
            with self.subTest(name):
                self.assertEqual(status_of(raw_exchange(self.device.port, data)), 400)
                code, body, _ = self.request("GET", "/hello")
                self.assertEqual(code, 200)
        slow.close()

    def test_keep_alive_carries_several_requests(self):
        with socket.create_connection(("127.0.0.1", self.device.port), timeout=20) as sock:
            two = b"GET /hello HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n" * 2
            sock.sendall(two)
            received = b""
            while received.count(b"HTTP/1.1 200") < 2:
                received += sock.recv(65536)
            self.assertEqual(received.count(b"connection: keep-alive"), 2)

    def test_leaving_tombstones_the_sender(self):
        leaver = "00000000000000ee"
        secret = base64.b64encode(os.urandom(32)).decode()
        self.device.call(cmd="trust", peer=leaver, secret=secret)
        code, body, _ = self.request("POST", "/group/leave", b"", sign=(leaver, secret, slot_now()))
        self.assertEqual((code, body), (200, {"ok": True}))
        peers = {row["peer_id"]: row for row in self.device.call(cmd="peers")}
        self.assertIsNotNone(peers[leaver]["removed_at"])
        code, body, _ = self.request("POST", "/manifest", b"{}", sign=(leaver, secret, slot_now()))
        self.assertEqual((code, body["error"]), (401, "evicted"))
        self.assertIn("group_id", body)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
