"""The page's server (web/serve.py) serves the page's files and nothing else of the build folder,
which is a CMake tree too."""

import gzip
import http.client
import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
import serve  # noqa: E402


class PageServer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.outside = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.outside.name, "secret.txt"), "w") as f:
            f.write("not the page's")
        cls.site = tempfile.TemporaryDirectory()
        files = {
            "index.html": "<html>page</html>",
            "tapline.wasm": "\0asm",
            "bucket/Music/Marigold's Attic.ogg": "OggS",
            "CMakeCache.txt": "CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/tapline",
            "compile_commands.json": "[]",
            "CMakeFiles/tapline.dir/flags.make": "",
        }
        for name, text in files.items():
            path = os.path.join(cls.site.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        os.symlink(cls.outside.name, os.path.join(cls.site.name, "bucket", "out"))
        cls.server = serve.make_server(cls.site.name, 0, quiet=True)
        cls.thread = threading.Thread(target=cls.server.serve_forever)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.thread.join()
        cls.server.server_close()
        cls.site.cleanup()
        cls.outside.cleanup()

    def request(self, path, method="GET", headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.server_address[1], timeout=10)
        try:
            connection.request(method, path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def test_serves_the_pages_files_with_their_types(self):
        cases = [
            ("/", "text/html; charset=utf-8", b"<html>page</html>"),
            ("/index.html?trace", "text/html; charset=utf-8", b"<html>page</html>"),
            ("/tapline.wasm", "application/wasm", b"\0asm"),
            ("/bucket/Music/Marigold%27s%20Attic.ogg", "audio/ogg", b"OggS"),
        ]
        for path, content_type, body in cases:
            with self.subTest(path=path):
                status, headers, got = self.request(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], content_type)
                self.assertEqual(headers["Content-Length"], str(len(body)))
                self.assertEqual(headers["Cache-Control"], "no-cache")
                self.assertEqual(got, body)
        status, headers, got = self.request("/tapline.wasm", "HEAD")
        self.assertEqual((status, headers["Content-Length"], got), (200, "4", b""))

    def test_compresses_the_page_and_its_code_but_not_music_for_browsers_that_accept_it(self):
        cases = [
            ("/index.html", "gzip, deflate, br", b"<html>page</html>", True),
            ("/tapline.wasm", "gzip", b"\0asm", True),
            ("/tapline.wasm", "gzip;q=0", b"\0asm", False),
            ("/tapline.wasm", None, b"\0asm", False),
            ("/bucket/Music/Marigold%27s%20Attic.ogg", "gzip", b"OggS", False),
        ]
        for path, accepted, body, compressed in cases:
            with self.subTest(path=path, accepted=accepted):
                status, headers, got = self.request(path, headers={"Accept-Encoding": accepted} if accepted else {})
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("Content-Encoding"), "gzip" if compressed else None)
                self.assertEqual(headers["Content-Length"], str(len(got)))
                self.assertEqual(gzip.decompress(got) if compressed else got, body)

    def test_refuses_everything_else_without_a_listing(self):
        for path in [
            "/CMakeCache.txt", "/compile_commands.json", "/CMakeFiles/tapline.dir/flags.make",
            "/CMakeFiles/", "/bucket/", "/bucket", "/bucket/Music/", "/tapline.js",
            "/bucket/../CMakeCache.txt", "/bucket/%2e%2e/CMakeCache.txt",
            "/bucket/Music/..%2F..%2FCMakeCache.txt", "/bucket/out/secret.txt",
            "/index.html/", "//CMakeCache.txt", "/index.html%00", "/%00", "/bucket/%00/x",
            "/bucket/Music/%ff%fe.ogg",
        ]:
            with self.subTest(path=path):
                status, _, body = self.request(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"CMake", body)
                self.assertNotIn(b"Music", body)


if __name__ == "__main__":
    unittest.main()
