#!/usr/bin/env python3
"""A webhook receiver for Alertmanager: prints the port it listens on (loopback, chosen by the
system), then appends each POSTed JSON body to FILE as one line, with the time it came
(seconds since 1970) as rivo_received_s. Usage: webhook_receiver.py FILE"""
import http.server
import json
import sys
import time


class Receiver(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        hook = json.loads(body)
        hook["rivo_received_s"] = time.time()
        with open(sys.argv[1], "a") as out:
            out.write(json.dumps(hook) + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Receiver)
print(server.server_address[1], flush=True)
server.serve_forever()
