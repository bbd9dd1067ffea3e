#!/usr/bin/python3
"""A stand-in for the Sentry ingest endpoint that the error-reporting tests send to.

It parses every envelope with the official Python SDK's parser and adds the framing checks that
parser skips, keeps what it received, and can be told to answer the next envelopes with an error
status, rate-limit headers, or not at all until released. Listens on 127.0.0.1 only.

    fake_sentry_ingest.py --port-file FILE [--port N]

Routes:
    POST {path}/api/{project_id}/envelope/   an envelope; 200 {"id": event_id} unless told otherwise
    GET  /received        {"events": [...], "check_ins": [...], "rejected": [...]} in the order they
                          arrived; each event entry holds "event", "title" (as the service shows
                          it), "envelope_header", "item_header", "auth", "project", "status" (what
                          it was answered), and "held" (whether it was held); a check-in entry
                          holds "check_in" in place of "event" and "title"
    POST /control/respond {"status": 429, "count": 1, "headers": {"Retry-After": "60"}}
                          answer the next `count` envelopes so
    POST /control/hold    {"count": 1} keep the next `count` envelopes unanswered until released
    POST /control/release answer the held envelopes (they get the status they would have had)
    POST /control/reset   forget everything received and every instruction
"""

import argparse
import json
import os
import re
import sys
import threading
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from sentry_sdk.envelope import Envelope

ENVELOPE_PATH = re.compile(r"^(?P<prefix>(?:/[^/]+)*)/api/(?P<project>\d+)/envelope/$")
HEX32 = re.compile(r"^[0-9a-f]{32}$")
HEX_ADDRESS = re.compile(r"^0x[0-9a-f]+$")
BUILD_ID = re.compile(r"^(?:[0-9a-f]{2})+$")
DEBUG_ID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
RFC3339_UTC = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?(Z|\+00:00)$")
HELD_AT_MOST_SECONDS = 120
MONITOR_SLUG = re.compile(r"^[a-z0-9_-]{1,50}$")
CHECK_IN_STATUSES = ("in_progress", "ok", "error")
SCHEDULE_UNITS = ("year", "month", "week", "day", "hour", "minute")


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        self.events = []
        self.check_ins = []
        self.rejected = []
        self.responses = []  # (status, headers) for the next envelopes, in order
        self.holds = 0
        self.release = threading.Event()


STATE = State()


class BadEnvelope(Exception):
    pass


def check(condition, message):
    if not condition:
        raise BadEnvelope(message)


def parse_auth(header):
    check(header.startswith("Sentry "), "X-Sentry-Auth does not start with 'Sentry '")
    fields = {}
    for part in header[len("Sentry "):].split(","):
        check("=" in part, f"X-Sentry-Auth field without '=': {part!r}")
        key, value = part.strip().split("=", 1)
        fields[key] = value
    check(fields.get("sentry_key"), "X-Sentry-Auth has no sentry_key")
    check(fields.get("sentry_version") == "7", "X-Sentry-Auth sentry_version is not 7")
    check(re.match(r"^[^/\s]+/[^/\s]+$", fields.get("sentry_client", "")),
          "X-Sentry-Auth sentry_client is not NAME/VERSION")
    return fields


def split_strictly(body):
    """The envelope header and the (item header, payload) pairs, checking the framing."""
    check(b"\r" not in body, "the envelope holds a CR")
    newline = body.find(b"\n")
    check(newline > 0, "no envelope header line")
    header = json.loads(body[:newline].decode("utf-8"))
    check(isinstance(header, dict), "the envelope header is not an object")
    items = []
    position = newline + 1
    while position < len(body):
        end = body.find(b"\n", position)
        check(end > position, "an item header is not followed by LF")
        item_header = json.loads(body[position:end].decode("utf-8"))
        check(isinstance(item_header.get("length"), int), "an item header has no integer length")
        position = end + 1
        length = item_header["length"]
        check(position + length <= len(body), "an item payload is shorter than its length")
        payload = body[position:position + length]
        position += length
        check(position == len(body) or body[position:position + 1] == b"\n",
              "an item payload is not followed by LF or the end")
        position += 1
        items.append((item_header, payload))
    check(items, "the envelope has no item")
    return header, items


def check_frames(frames):
    check(frames, "a stack trace without frames")
    for frame in frames:
        check(re.match(r"^0x[0-9a-f]+$", frame.get("instruction_addr", "")),
              f"a frame without a hexadecimal instruction_addr: {frame}")


def debug_id_of(code_id):
    """The GUID the service derives from an ELF build id: its first 16 bytes, the first three
    fields read as little-endian numbers."""
    raw = bytes.fromhex(code_id)[:16].ljust(16, b"\0")
    return str(uuid.UUID(bytes_le=raw))


def check_debug_meta(event, frames):
    """Frames that only have addresses need the modules they lie in, as the native SDKs send
    them; every frame must lie in one of the images."""
    images = event.get("debug_meta", {}).get("images")
    check(isinstance(images, list) and images, "frames without debug_meta images")
    spans = []
    for image in images:
        check(image.get("type") == "elf", f"an image that is not elf: {image}")
        check(image.get("code_file"), f"an image without code_file: {image}")
        check(HEX_ADDRESS.match(image.get("image_addr", "")), f"bad image_addr: {image}")
        check(isinstance(image.get("image_size"), int) and image["image_size"] > 0,
              f"bad image_size: {image}")
        if "code_id" in image:
            check(BUILD_ID.match(image["code_id"]), f"code_id is not a build id: {image}")
            check(image.get("debug_id") == debug_id_of(image["code_id"]),
                  f"debug_id does not follow from code_id: {image}")
        start = int(image["image_addr"], 16)
        spans.append((start, start + image["image_size"]))
    for frame in frames:
        address = int(frame["instruction_addr"], 16)
        check(any(start <= address < end for start, end in spans),
              f"a frame outside every image: {frame['instruction_addr']}")


def title_of(event):
    """What the service shows as the event's title: the exception's type and the first line of
    its value, or the message."""
    if "exception" in event:
        value = event["exception"]["values"][-1]
        text = (value.get("value") or "").splitlines()
        return f"{value['type']}: {text[0]}" if text else value["type"]
    return (event.get("message", {}).get("formatted") or "").split("\n")[0]


def check_event(header, items, event, auth, dsn_key):
    check(event is not None, "the envelope carries no event")
    check(HEX32.match(header.get("event_id", "")), "envelope event_id is not 32 lowercase hex")
    check(RFC3339_UTC.match(header.get("sent_at", "")), "sent_at is not an RFC 3339 UTC time")
    check(isinstance(header.get("sdk"), dict) and header["sdk"].get("name"), "no sdk in the header")
    check(dsn_key == auth["sentry_key"], "the DSN of the envelope does not match sentry_key")
    item_header, payload = items[0]
    check(item_header.get("type") == "event", "the item is not an event")
    check(item_header.get("content_type") == "application/json", "the item is not JSON")
    check(json.loads(payload.decode("utf-8")) == event, "the parser and the payload disagree")
    check(event.get("event_id") == header["event_id"], "event_id differs from the header's")
    check(RFC3339_UTC.match(event.get("timestamp", "")), "timestamp is not an RFC 3339 UTC time")
    check(event.get("platform") == "native", "platform is not native")
    check(event.get("level") in ("fatal", "error", "warning", "info", "debug"), "bad level")
    sdk_name = event.get("sdk", {}).get("name", "")
    check(sdk_name and not sdk_name.startswith("sentry."), "sdk name missing or reserved")
    for crumb in event.get("breadcrumbs", {}).get("values", []):
        check(RFC3339_UTC.match(crumb.get("timestamp", "")), "a breadcrumb without a UTC time")
    if "exception" in event:
        for value in event["exception"]["values"]:
            check(value.get("type"), "an exception without a type")
            frames = value.get("stacktrace", {}).get("frames", [])
            check_frames(frames)
            check_debug_meta(event, frames)
    else:
        check(event.get("message", {}).get("formatted") is not None, "neither exception nor message")
        for thread in event.get("threads", {}).get("values", []):
            check_debug_meta(event, thread.get("stacktrace", {}).get("frames", []))


def check_monitor_config(config):
    check(isinstance(config, dict), "monitor_config is not an object")
    schedule = config.get("schedule")
    check(isinstance(schedule, dict), "monitor_config has no schedule")
    if schedule.get("type") == "interval":
        check(isinstance(schedule.get("value"), int) and schedule["value"] > 0,
              "an interval schedule without a positive whole value")
        check(schedule.get("unit") in SCHEDULE_UNITS, "an interval schedule without a unit")
    else:
        check(schedule.get("type") == "crontab" and isinstance(schedule.get("value"), str),
              "a schedule that is neither interval nor crontab")
    for key in ("checkin_margin", "max_runtime"):
        if key in config:
            check(isinstance(config[key], int) and config[key] >= 0, f"{key} is not whole minutes")


def check_check_in(header, items, item, check_in, auth, dsn_key):
    """A check-in envelope: one check_in item, a known status and a slug the endpoint keeps."""
    check(len(items) == 1, "a check-in envelope carries more than one item")
    check(RFC3339_UTC.match(header.get("sent_at", "")), "sent_at is not an RFC 3339 UTC time")
    check(isinstance(header.get("sdk"), dict) and header["sdk"].get("name"), "no sdk in the header")
    check(dsn_key == auth["sentry_key"], "the DSN of the envelope does not match sentry_key")
    check(item.headers.get("content_type") == "application/json", "the item is not JSON")
    check(isinstance(check_in, dict), "the check-in is not an object")
    check(HEX32.match(check_in.get("check_in_id", "")), "check_in_id is not 32 lowercase hex")
    check(MONITOR_SLUG.match(check_in.get("monitor_slug", "")),
          f"monitor_slug {check_in.get('monitor_slug')!r} is not a slug of at most 50 characters")
    check(check_in.get("status") in CHECK_IN_STATUSES, "bad check-in status")
    check(len(check_in.get("environment", "")) <= 64, "environment longer than 64 characters")
    if "monitor_config" in check_in:
        check_monitor_config(check_in["monitor_config"])


def check_ins_of(envelope):
    """The payloads of the envelope's check_in items, read through the parser's items."""
    return [(item, json.loads(item.get_bytes().decode("utf-8")))
            for item in envelope.items if item.type == "check_in"]


class Handler(BaseHTTPRequestHandler):
    server_version = "FakeSentryIngest/1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=None, headers=None):
        payload = json.dumps(body).encode() if body is not None else b""
        try:
            self.send_response(status)
            for name, value in (headers or {}).items():
                self.send_header(name, value)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the client gave up waiting (its time limit)

    def read_body(self):
        return self.rfile.read(int(self.headers.get("Content-Length", "0")))

    def do_GET(self):
        if self.path != "/received":
            return self.answer(404, {"detail": "unknown route"})
        with STATE.lock:
            self.answer(200, {"events": STATE.events, "check_ins": STATE.check_ins,
                              "rejected": STATE.rejected})

    def do_POST(self):
        if self.path.startswith("/control/"):
            return self.control(self.path[len("/control/"):])
        match = ENVELOPE_PATH.match(self.path)
        body = self.read_body()
        try:
            check(match, f"not an envelope path: {self.path}")
            check(self.headers.get("Content-Type") == "application/x-sentry-envelope",
                  f"Content-Type is {self.headers.get('Content-Type')!r}")
            auth = parse_auth(self.headers.get("X-Sentry-Auth", ""))
            header, items = split_strictly(body)
            envelope = Envelope.deserialize(body)
            event = envelope.get_event()
            check_ins = check_ins_of(envelope)
            dsn_key = re.sub(r"^\w+://([^@:]+).*$", r"\1", header.get("dsn", ""))
            if check_ins:
                check_check_in(header, items, *check_ins[0], auth, dsn_key)
            else:
                check_event(header, items, event, auth, dsn_key)
        except Exception as error:  # anything wrong with the request is the client's fault
            with STATE.lock:
                STATE.rejected.append({"path": self.path, "error": f"{type(error).__name__}: {error}"})
            return self.answer(400, {"detail": str(error)})

        with STATE.lock:
            status, headers = STATE.responses.pop(0) if STATE.responses else (200, {})
            held = STATE.holds > 0
            if held:
                STATE.holds -= 1
            release = STATE.release
            entry = {"envelope_header": header, "item_header": items[0][0], "auth": auth,
                     "project": match["project"], "status": status, "held": held}
            if check_ins:
                STATE.check_ins.append({"check_in": check_ins[0][1], **entry})
            else:
                STATE.events.append({"event": event, "title": title_of(event), **entry})
        if held:
            release.wait(HELD_AT_MOST_SECONDS)
        answered = {"id": header.get("event_id") or check_ins[0][1]["check_in_id"]}
        self.answer(status, answered if status == 200 else {"detail": "refused"}, headers)

    def control(self, route):
        body = self.read_body()
        request = json.loads(body) if body else {}
        with STATE.lock:
            if route == "respond":
                count = int(request.get("count", 1))
                answer = (int(request["status"]), dict(request.get("headers", {})))
                STATE.responses.extend([answer] * count)
            elif route == "hold":
                STATE.holds += int(request.get("count", 1))
                STATE.release = threading.Event()
            elif route == "release":
                STATE.release.set()
            elif route == "reset":
                STATE.release.set()
                STATE.reset()
            else:
                return self.answer(404, {"detail": "unknown control route"})
        self.answer(200, {"ok": True})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port-file", required=True, help="where the chosen port is written")
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    arguments = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", arguments.port), Handler)
    server.daemon_threads = True
    partial = arguments.port_file + ".partial"
    with open(partial, "w") as port_file:
        port_file.write(f"{server.server_address[1]}\n")
    os.replace(partial, arguments.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
