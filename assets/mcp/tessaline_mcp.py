#!/usr/bin/env python3
"""Tessaline's MCP server for coding agents.

Coding agents start this script with python3 and talk to it over standard
input and output: one JSON-RPC 2.0 message per line (the MCP stdio
transport). It reads the user's Spaces, notes and personal memory from the
Tessaline library next to it ("tessaline.db", or the file named by the
environment variable TESSALINE_DB) and writes only what the user reviews in
the application: document proposals, pending memory cards, new memory scenes
and changes of a scene (such as the profile's MBTI code).

The application keeps the same file open. Every statement binds its values,
each call uses its own short connection (WAL, busy time-out) and every write
is one transaction, so a refused call leaves nothing half-written. Rows of
synchronised tables carry the library's clock stamp
("<millis>-<counter>-<device>") issued after every stamp already stored, so
sync and the application treat them as local changes of this device.

Python 3 standard library only.
"""

import json
import math
import os
import re
import sqlite3
import sys
import time
import urllib.parse
import uuid

SERVER_NAME = "tessaline"
SERVER_VERSION = "1.0.0"
PROTOCOL_VERSIONS = ("2025-06-18", "2025-03-26", "2024-11-05")
SCHEMA_VERSION = 15
BUSY_TIMEOUT_MS = 5000
MAX_CLOCK_PART = (1 << 53) - 1
CLOCKED_TABLES = ("notes", "projects", "memory_scenes", "memory_items")
CARD_KINDS = ("knowledge", "principle", "example")
DOC_KINDS = ("doc", "mindmap")
NOTE_KINDS = ("memo", "doc", "mindmap")
MBTI_CODES = frozenset(
    a + b + c + d for a in "EI" for b in "NS" for c in "TF" for d in "JP"
)
SORT_ORDER_STEP = 10
SORT_ORDER_BEFORE_FIRST = 90
SEARCH_LIMIT_DEFAULT = 20
SEARCH_LIMIT_MAX = 100

# A surrogate code point left alone in a decoded string: JSON's "\ud800"
# escapes may carry one, but UTF-8 cannot, nor can SQLite's text.
LONE_SURROGATE = re.compile("[\ud800-\udfff]")

# JSON-RPC error codes.
PARSE_ERROR = -32700
INVALID_REQUEST = -32600
METHOD_NOT_FOUND = -32601
INVALID_PARAMS = -32602
INTERNAL_ERROR = -32603


class InvalidParams(Exception):
    """Arguments the caller must fix; nothing was written."""


class ToolFailure(Exception):
    """A well-formed call that could not be carried out (missing library,
    unknown row, busy database); nothing was written."""


# ---- arguments -------------------------------------------------------------


class Args:
    """The arguments of one tool call, checked field by field."""

    def __init__(self, values, allowed):
        if values is None:
            values = {}
        if not isinstance(values, dict):
            raise InvalidParams("arguments must be an object")
        unknown = sorted(set(values) - set(allowed))
        if unknown:
            raise InvalidParams("unknown argument(s): " + ", ".join(unknown))
        self.values = values

    def text(self, name, required=False, blank=True, default=""):
        value = self.values.get(name)
        if value is None:
            if required:
                raise InvalidParams("'%s' is required" % name)
            return default
        if not isinstance(value, str):
            raise InvalidParams("'%s' must be a string" % name)
        if LONE_SURROGATE.search(value):
            raise InvalidParams("'%s' holds a lone UTF-16 surrogate" % name)
        value = value.strip()
        if not blank and not value:
            raise InvalidParams("'%s' must not be blank" % name)
        return value

    def choice(self, name, options, default=None):
        value = self.text(name, required=default is None, default=default or "")
        if value not in options:
            raise InvalidParams("'%s' must be one of: %s" % (name, ", ".join(options)))
        return value

    def flag(self, name, default=False):
        value = self.values.get(name)
        if value is None:
            return default
        if not isinstance(value, bool):
            raise InvalidParams("'%s' must be a boolean" % name)
        return value

    def integer(self, name, default, low, high):
        value = self.values.get(name)
        if value is None:
            return default
        if isinstance(value, bool) or not isinstance(value, int) or not low <= value <= high:
            raise InvalidParams("'%s' must be an integer from %d to %d" % (name, low, high))
        return value

    def has(self, name):
        return self.values.get(name) is not None


# ---- the library -------------------------------------------------------------


def library_path():
    override = os.environ.get("TESSALINE_DB")
    if override:
        return override
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "tessaline.db")


def connect():
    path = library_path()
    if not os.path.isfile(path):
        raise ToolFailure("Tessaline library not found at %s; open Tessaline once first" % path)
    uri = "file:%s?mode=rw" % urllib.parse.quote(path)
    try:
        db = sqlite3.connect(uri, uri=True, timeout=BUSY_TIMEOUT_MS / 1000.0, isolation_level=None)
        db.row_factory = sqlite3.Row
        db.execute("PRAGMA busy_timeout = %d" % BUSY_TIMEOUT_MS)
        db.execute("PRAGMA journal_mode = WAL")
        version = db.execute("PRAGMA user_version").fetchone()[0]
    except sqlite3.Error as error:
        raise ToolFailure("cannot open the Tessaline library: %s" % error)
    if version != SCHEMA_VERSION:
        db.close()
        raise ToolFailure(
            "the Tessaline library has schema version %d; this server knows version %d"
            % (version, SCHEMA_VERSION)
        )
    return db


def read(job):
    db = connect()
    try:
        return job(db)
    except sqlite3.Error as error:
        raise ToolFailure("database error: %s" % error)
    finally:
        db.close()


def write(job):
    """Runs job(db, clock) in one immediate transaction: all or nothing."""
    db = connect()
    try:
        db.execute("BEGIN IMMEDIATE")
        try:
            result = job(db, Clock(db))
            db.execute("COMMIT")
            return result
        except BaseException:
            if db.in_transaction:
                db.execute("ROLLBACK")
            raise
    except sqlite3.Error as error:
        raise ToolFailure("database error: %s" % error)
    finally:
        db.close()


def now_ms():
    return int(time.time() * 1000)


def new_uuid():
    return str(uuid.uuid4())


def parse_clock(text):
    if not isinstance(text, str):
        return None
    parts = text.split("-")
    if len(parts) != 3 or not parts[0].isdigit() or not parts[1].isdigit():
        return None
    millis, counter = int(parts[0]), int(parts[1])
    if millis > MAX_CLOCK_PART or counter > MAX_CLOCK_PART:
        return None
    return (millis, counter, parts[2])


class Clock:
    """The library's hybrid logical clock as seen inside one transaction:
    starts above every stamp and change time stored, ticks like the
    application's own clock, with this library's device id."""

    def __init__(self, db):
        row = db.execute("SELECT value FROM meta WHERE key = 'device_id'").fetchone()
        if row is None or not row[0]:
            raise ToolFailure("the Tessaline library has no device id; open Tessaline once first")
        self.device = row[0]
        millis, counter = 0, 0
        for table in CLOCKED_TABLES:
            for stamp, updated_at in db.execute("SELECT hlc, updated_at FROM %s" % table):
                if isinstance(updated_at, int) and millis < updated_at <= MAX_CLOCK_PART:
                    millis, counter = updated_at, 0
                value = parse_clock(stamp)
                if value and (value[0], value[1]) > (millis, counter):
                    millis, counter = value[0], value[1]
        self.millis, self.counter = millis, counter

    def stamp(self):
        """(clock text, wall time) of one change."""
        now = min(max(now_ms(), 0), MAX_CLOCK_PART)
        if now > self.millis:
            self.millis, self.counter = now, 0
        elif self.counter < MAX_CLOCK_PART:
            self.counter += 1
        elif self.millis < MAX_CLOCK_PART:
            self.millis, self.counter = self.millis + 1, 0
        return "%d-%04d-%s" % (self.millis, self.counter, self.device), now


# ---- reading -----------------------------------------------------------------


def scene_row(db, key):
    """The live scene with that uuid or slug."""
    row = db.execute(
        "SELECT * FROM memory_scenes WHERE deleted_at IS NULL AND (uuid = ? OR slug = ?) "
        "ORDER BY uuid = ? DESC LIMIT 1",
        (key, key, key),
    ).fetchone()
    if row is None:
        raise ToolFailure("no memory scene with uuid or slug '%s'; call list_memory_scenes" % key)
    return row


def live_note(db, note_uuid):
    row = db.execute(
        "SELECT * FROM notes WHERE uuid = ? AND deleted_at IS NULL", (note_uuid,)
    ).fetchone()
    if row is None:
        raise ToolFailure("no live note with uuid '%s'" % note_uuid)
    return row


def live_project(db, project_uuid):
    row = db.execute(
        "SELECT * FROM projects WHERE uuid = ? AND deleted_at IS NULL", (project_uuid,)
    ).fetchone()
    if row is None:
        raise ToolFailure("no live Space with uuid '%s'; call list_projects" % project_uuid)
    return row


def note_markdown(row):
    if row["kind"] in DOC_KINDS and row["content"]:
        return row["content"]
    return row["text"]


def scene_record(row, counts):
    return {
        "uuid": row["uuid"],
        "name": row["name"],
        "slug": row["slug"],
        "category": row["category"],
        "summary": row["summary"] or "",
        "mbti": row["mbti"] or "",
        "active_count": counts.get((row["uuid"], "active"), 0),
        "pending_count": counts.get((row["uuid"], "pending"), 0),
    }


def card_record(row):
    return {
        "uuid": row["uuid"],
        "scene_uuid": row["scene_uuid"],
        "kind": row["kind"],
        "title": row["title"],
        "content": row["content"] or "",
        "rationale": row["rationale"] or "",
        "status": row["status"],
        "source": row["source"] or "user",
    }


def like_pattern(text):
    escaped = text.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_")
    return "%" + escaped + "%"


# ---- tools -------------------------------------------------------------------


def tool_list_projects(values):
    args = Args(values, ("include_archived",))
    include_archived = args.flag("include_archived")

    def job(db):
        counts = dict(
            db.execute(
                "SELECT project_uuid, COUNT(*) FROM notes WHERE deleted_at IS NULL "
                "AND kind IN ('doc', 'mindmap') AND project_uuid IS NOT NULL GROUP BY project_uuid"
            ).fetchall()
        )
        where = "deleted_at IS NULL" + ("" if include_archived else " AND status = 'active'")
        rows = db.execute(
            "SELECT uuid, name, parent_uuid, brief, status, main_doc_uuid FROM projects WHERE "
            + where
            + " ORDER BY status = 'archived', updated_at DESC"
        ).fetchall()
        return {
            "projects": [
                {
                    "uuid": row["uuid"],
                    "name": row["name"],
                    "parent_uuid": row["parent_uuid"] or "",
                    "brief": row["brief"] or "",
                    "status": row["status"],
                    "main_doc_uuid": row["main_doc_uuid"] or "",
                    "doc_count": counts.get(row["uuid"], 0),
                }
                for row in rows
            ]
        }

    return read(job)


def tool_search_notes(values):
    args = Args(values, ("query", "project_uuid", "kind", "limit"))
    query = args.text("query")
    project_uuid = args.text("project_uuid")
    kind = args.choice("kind", NOTE_KINDS) if args.has("kind") else ""
    limit = args.integer("limit", SEARCH_LIMIT_DEFAULT, 1, SEARCH_LIMIT_MAX)

    def job(db):
        where, params = ["deleted_at IS NULL"], []
        if project_uuid:
            where.append("project_uuid = ?")
            params.append(project_uuid)
        if kind:
            where.append("kind = ?")
            params.append(kind)
        if query:
            pattern = like_pattern(query)
            where.append(
                "(title LIKE ? ESCAPE '\\' OR text LIKE ? ESCAPE '\\' OR content LIKE ? ESCAPE '\\')"
            )
            params += [pattern, pattern, pattern]
        rows = db.execute(
            "SELECT uuid, kind, title, excerpt, project_uuid, updated_at FROM notes WHERE "
            + " AND ".join(where)
            + " ORDER BY updated_at DESC LIMIT ?",
            params + [limit],
        ).fetchall()
        return {
            "notes": [
                {
                    "uuid": row["uuid"],
                    "kind": row["kind"],
                    "title": row["title"],
                    "excerpt": row["excerpt"],
                    "project_uuid": row["project_uuid"] or "",
                    "updated_at": row["updated_at"],
                }
                for row in rows
            ]
        }

    return read(job)


def tool_read_note(values):
    args = Args(values, ("uuid",))
    note_uuid = args.text("uuid", required=True, blank=False)

    def job(db):
        row = live_note(db, note_uuid)
        return {
            "uuid": row["uuid"],
            "kind": row["kind"],
            "title": row["title"],
            "project_uuid": row["project_uuid"] or "",
            "updated_at": row["updated_at"],
            "markdown": note_markdown(row),
        }

    return read(job)


def tool_list_memory_scenes(values):
    args = Args(values, ("include_items",))
    include_items = args.flag("include_items")

    def job(db):
        counts = {
            (row[0], row[1]): row[2]
            for row in db.execute(
                "SELECT scene_uuid, status, COUNT(*) FROM memory_items WHERE deleted_at IS NULL "
                "AND status IN ('active', 'pending') GROUP BY scene_uuid, status"
            )
        }
        scenes = []
        for row in db.execute(
            "SELECT * FROM memory_scenes WHERE deleted_at IS NULL ORDER BY sort_order ASC, created_at ASC"
        ).fetchall():
            scene = scene_record(row, counts)
            if include_items:
                scene["items"] = [
                    card_record(card)
                    for card in db.execute(
                        "SELECT * FROM memory_items WHERE scene_uuid = ? AND deleted_at IS NULL "
                        "AND status IN ('active', 'pending') ORDER BY status = 'active', updated_at DESC",
                        (row["uuid"],),
                    )
                ]
            scenes.append(scene)
        return {"scenes": scenes}

    return read(job)


def slug_of(name):
    slug, in_run = [], False
    for char in name.lower():
        if "a" <= char <= "z" or "0" <= char <= "9":
            slug.append(char)
            in_run = False
        elif not in_run:
            slug.append("-")
            in_run = True
    return "".join(slug).strip("-")


def tool_create_memory_scene(values):
    args = Args(values, ("name", "summary"))
    name = args.text("name", required=True, blank=False)
    summary = args.text("summary")

    def job(db, clock):
        existing = db.execute(
            "SELECT * FROM memory_scenes WHERE deleted_at IS NULL AND name = ? LIMIT 1", (name,)
        ).fetchone()
        if existing is not None:
            return dict(scene_record(existing, {}), already_existed=True)
        scene_uuid = new_uuid()
        slug = slug_of(name) or "scene-" + scene_uuid.replace("-", "")[:6]
        taken = db.execute(
            "SELECT 1 FROM memory_scenes WHERE slug = ? AND deleted_at IS NULL", (slug,)
        ).fetchone()
        if taken:
            slug += "-" + scene_uuid.replace("-", "")[:4]
        largest = db.execute(
            "SELECT MAX(sort_order) FROM memory_scenes WHERE deleted_at IS NULL"
        ).fetchone()[0]
        sort_order = (SORT_ORDER_BEFORE_FIRST if largest is None else largest) + SORT_ORDER_STEP
        stamp, now = clock.stamp()
        db.execute(
            "INSERT INTO memory_scenes(uuid, name, slug, category, icon, summary, mbti, sort_order, "
            "created_at, updated_at, hlc, rev) VALUES (?, ?, ?, 'custom', 'auto_awesome', ?, NULL, ?, ?, ?, ?, 1)",
            (scene_uuid, name, slug, summary, sort_order, now, now, stamp),
        )
        row = scene_row(db, scene_uuid)
        return dict(scene_record(row, {}), already_existed=False)

    return write(job)


CARD_FIELDS = ("scene", "kind", "title", "content", "rationale", "source_agent", "replaces", "source_note_uuid")


def card_arguments(values):
    args = Args(values, CARD_FIELDS)
    return {
        "scene": args.text("scene", required=True, blank=False),
        "kind": args.choice("kind", CARD_KINDS),
        "title": args.text("title", required=True, blank=False),
        "content": args.text("content"),
        "rationale": args.text("rationale"),
        "source_agent": args.text("source_agent", required=True, blank=False),
        "replaces": args.text("replaces"),
        "source_note_uuid": args.text("source_note_uuid"),
    }


def tool_propose_memory_item(values):
    if isinstance(values, dict) and "items" in values:
        Args(values, ("items",))
        items = values["items"]
        if not isinstance(items, list) or not items:
            raise InvalidParams("'items' must be a non-empty array of cards")
        cards = []
        for index, item in enumerate(items):
            try:
                cards.append(card_arguments(item))
            except InvalidParams as error:
                raise InvalidParams("items[%d]: %s" % (index, error))
    else:
        cards = [card_arguments(values)]

    def job(db, clock):
        written = []
        for card in cards:
            scene = scene_row(db, card["scene"])
            if card["replaces"]:
                target = db.execute(
                    "SELECT 1 FROM memory_items WHERE uuid = ? AND scene_uuid = ? AND deleted_at IS NULL",
                    (card["replaces"], scene["uuid"]),
                ).fetchone()
                if target is None:
                    raise ToolFailure(
                        "'replaces' names no live card of scene '%s': %s" % (scene["slug"], card["replaces"])
                    )
            if card["source_note_uuid"]:
                live_note(db, card["source_note_uuid"])
            card_uuid = new_uuid()
            stamp, now = clock.stamp()
            db.execute(
                "INSERT INTO memory_items(uuid, scene_uuid, kind, title, content, rationale, source, "
                "source_note_uuid, status, superseded_by, pinned, created_at, updated_at, hlc, rev) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, 0, ?, ?, ?, 1)",
                (
                    card_uuid,
                    scene["uuid"],
                    card["kind"],
                    card["title"],
                    card["content"],
                    card["rationale"],
                    card["source_agent"],
                    card["source_note_uuid"] or None,
                    card["replaces"] or None,
                    now,
                    now,
                    stamp,
                ),
            )
            written.append({"uuid": card_uuid, "scene": scene["slug"], "title": card["title"]})
        return {"status": "pending", "items": written}

    return write(job)


def tool_update_memory_scene(values):
    args = Args(values, ("scene", "mbti", "name", "summary"))
    key = args.text("scene", required=True, blank=False)
    changes = {}
    if args.has("mbti"):
        mbti = args.text("mbti").upper()
        if mbti and mbti not in MBTI_CODES:
            raise InvalidParams("'mbti' must be a four-letter MBTI type such as INTJ, or empty to clear it")
        changes["mbti"] = mbti or None
    if args.has("name"):
        changes["name"] = args.text("name", blank=False)
    if args.has("summary"):
        changes["summary"] = args.text("summary")
    if not changes:
        raise InvalidParams("give at least one of 'mbti', 'name', 'summary'")

    def job(db, clock):
        scene = scene_row(db, key)
        stamp, now = clock.stamp()
        columns = sorted(changes)
        db.execute(
            "UPDATE memory_scenes SET "
            + ", ".join("%s = ?" % column for column in columns)
            + ", updated_at = ?, hlc = ?, rev = rev + 1 WHERE uuid = ?",
            [changes[column] for column in columns] + [now, stamp, scene["uuid"]],
        )
        return scene_record(scene_row(db, scene["uuid"]), {})

    return write(job)


def insert_proposal(db, proposal):
    proposal_uuid = new_uuid()
    db.execute(
        "INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, proposed_content, "
        "source_agent, set_as_main, status, created_at, resolved_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, NULL)",
        (
            proposal_uuid,
            proposal["project_uuid"] or None,
            proposal["target_note_uuid"] or None,
            proposal["kind"],
            proposal["title"],
            proposal["summary"],
            proposal["content"],
            proposal["source_agent"],
            1 if proposal["set_as_main"] else 0,
            now_ms(),
        ),
    )
    return {"uuid": proposal_uuid, "status": "pending"}


def tool_propose_document(values):
    args = Args(
        values, ("project_uuid", "kind", "title", "content", "summary", "source_agent", "set_as_main")
    )
    proposal = {
        "project_uuid": args.text("project_uuid"),
        "target_note_uuid": "",
        "kind": args.choice("kind", DOC_KINDS, default="doc"),
        "title": args.text("title", required=True, blank=False),
        "content": args.text("content", required=True, blank=False),
        "summary": args.text("summary"),
        "source_agent": args.text("source_agent", required=True, blank=False),
        "set_as_main": args.flag("set_as_main"),
    }
    if proposal["set_as_main"] and not proposal["project_uuid"]:
        raise InvalidParams("'set_as_main' needs a 'project_uuid'")

    def job(db, clock):
        if proposal["project_uuid"]:
            live_project(db, proposal["project_uuid"])
        return insert_proposal(db, proposal)

    return write(job)


def tool_propose_note_update(values):
    args = Args(values, ("note_uuid", "title", "content", "summary", "source_agent"))
    note_uuid = args.text("note_uuid", required=True, blank=False)
    title = args.text("title")
    proposal = {
        "target_note_uuid": note_uuid,
        "content": args.text("content", required=True, blank=False),
        "summary": args.text("summary"),
        "source_agent": args.text("source_agent", required=True, blank=False),
        "set_as_main": False,
    }

    def job(db, clock):
        note = live_note(db, note_uuid)
        proposal["project_uuid"] = note["project_uuid"] or ""
        proposal["kind"] = note["kind"]
        proposal["title"] = title or note["title"]
        return insert_proposal(db, proposal)

    return write(job)


def text_property(description):
    return {"type": "string", "description": description}


SOURCE_AGENT = text_property("Your name as the agent writing this, e.g. 'Claude Code'; shown to the user.")

TOOLS = [
    {
        "name": "list_projects",
        "description": "List the user's Spaces (projects): uuid, name, parent, brief, main document and number of documents.",
        "inputSchema": {
            "type": "object",
            "properties": {"include_archived": {"type": "boolean", "description": "Also list archived Spaces."}},
            "additionalProperties": False,
        },
        "handler": tool_list_projects,
    },
    {
        "name": "search_notes",
        "description": "Find live notes whose title or text contains the query (all notes when it is empty), newest first.",
        "inputSchema": {
            "type": "object",
            "properties": {
                "query": text_property("Text to look for."),
                "project_uuid": text_property("Only notes of this Space."),
                "kind": {"type": "string", "enum": list(NOTE_KINDS), "description": "Only notes of this kind."},
                "limit": {"type": "integer", "minimum": 1, "maximum": SEARCH_LIMIT_MAX, "default": SEARCH_LIMIT_DEFAULT},
            },
            "additionalProperties": False,
        },
        "handler": tool_search_notes,
    },
    {
        "name": "read_note",
        "description": "Read one live note: its kind, title, Space and whole Markdown (plain text for a memo).",
        "inputSchema": {
            "type": "object",
            "properties": {"uuid": text_property("The note's uuid.")},
            "required": ["uuid"],
            "additionalProperties": False,
        },
        "handler": tool_read_note,
    },
    {
        "name": "list_memory_scenes",
        "description": "List the personal memory scenes (uuid, name, slug, summary, MBTI, card counts); optionally with their active and pending cards.",
        "inputSchema": {
            "type": "object",
            "properties": {"include_items": {"type": "boolean", "description": "Also list each scene's cards."}},
            "additionalProperties": False,
        },
        "handler": tool_list_memory_scenes,
    },
    {
        "name": "create_memory_scene",
        "description": "Create a memory scene for a domain the user invests in (a scene of the same name is returned instead).",
        "inputSchema": {
            "type": "object",
            "properties": {
                "name": text_property("The scene's name."),
                "summary": text_property("Two or three sentences on what the scene covers."),
            },
            "required": ["name"],
            "additionalProperties": False,
        },
        "handler": tool_create_memory_scene,
    },
    {
        "name": "propose_memory_item",
        "description": "Submit memory cards to a scene as pending; the user approves or dismisses each in Tessaline. Give one card's fields, or 'items' with several cards (all or none are written).",
        "inputSchema": {
            "type": "object",
            "properties": {
                "scene": text_property("The scene's slug or uuid."),
                "kind": {"type": "string", "enum": list(CARD_KINDS)},
                "title": text_property("A short title."),
                "content": text_property("The card's text (Markdown)."),
                "rationale": text_property("Why this card matters; for examples, what future agents should learn from it."),
                "source_agent": SOURCE_AGENT,
                "replaces": text_property("uuid of an existing card of the same scene this card would replace."),
                "source_note_uuid": text_property("uuid of the note the card was taken from."),
                "items": {
                    "type": "array",
                    "minItems": 1,
                    "description": "Several cards, each with the fields above.",
                    "items": {
                        "type": "object",
                        "properties": {
                            "scene": {"type": "string"},
                            "kind": {"type": "string", "enum": list(CARD_KINDS)},
                            "title": {"type": "string"},
                            "content": {"type": "string"},
                            "rationale": {"type": "string"},
                            "source_agent": {"type": "string"},
                            "replaces": {"type": "string"},
                            "source_note_uuid": {"type": "string"},
                        },
                        "required": ["scene", "kind", "title", "source_agent"],
                        "additionalProperties": False,
                    },
                },
            },
            "additionalProperties": False,
        },
        "handler": tool_propose_memory_item,
    },
    {
        "name": "update_memory_scene",
        "description": "Change a memory scene: its MBTI type (e.g. scene='profile', mbti='INTJ'; empty clears it), name or summary.",
        "inputSchema": {
            "type": "object",
            "properties": {
                "scene": text_property("The scene's slug or uuid."),
                "mbti": text_property("A four-letter MBTI type, or empty to clear it."),
                "name": text_property("A new name."),
                "summary": text_property("A new summary."),
            },
            "required": ["scene"],
            "additionalProperties": False,
        },
        "handler": tool_update_memory_scene,
    },
    {
        "name": "propose_document",
        "description": "Propose a new document or mind map (Markdown; a mind map as an outline) for a Space; the user reviews it in Tessaline.",
        "inputSchema": {
            "type": "object",
            "properties": {
                "project_uuid": text_property("The Space; empty for none."),
                "kind": {"type": "string", "enum": list(DOC_KINDS), "default": "doc"},
                "title": text_property("The proposal's title."),
                "content": text_property("The whole Markdown."),
                "summary": text_property("What the proposal does and why."),
                "source_agent": SOURCE_AGENT,
                "set_as_main": {"type": "boolean", "description": "Make it the Space's main document when applied."},
            },
            "required": ["title", "content", "source_agent"],
            "additionalProperties": False,
        },
        "handler": tool_propose_document,
    },
    {
        "name": "propose_note_update",
        "description": "Propose new whole content for an existing note (read it with read_note first); the user reviews the change in Tessaline.",
        "inputSchema": {
            "type": "object",
            "properties": {
                "note_uuid": text_property("The note to change."),
                "title": text_property("The proposal's title; the note's title when empty."),
                "content": text_property("The note's new whole Markdown."),
                "summary": text_property("What changes and why."),
                "source_agent": SOURCE_AGENT,
            },
            "required": ["note_uuid", "content", "source_agent"],
            "additionalProperties": False,
        },
        "handler": tool_propose_note_update,
    },
]

TOOLS_BY_NAME = {tool["name"]: tool for tool in TOOLS}


# ---- protocol ----------------------------------------------------------------


def error_response(message_id, code, message):
    return {"jsonrpc": "2.0", "id": message_id, "error": {"code": code, "message": message}}


def result_response(message_id, result):
    return {"jsonrpc": "2.0", "id": message_id, "result": result}


def tool_result(data, is_error=False):
    text = data if isinstance(data, str) else json.dumps(data, ensure_ascii=False, indent=2)
    return {"content": [{"type": "text", "text": text}], "isError": is_error}


def initialize(params):
    requested = params.get("protocolVersion") if isinstance(params, dict) else None
    version = requested if requested in PROTOCOL_VERSIONS else PROTOCOL_VERSIONS[0]
    return {
        "protocolVersion": version,
        "capabilities": {"tools": {"listChanged": False}},
        "serverInfo": {"name": SERVER_NAME, "version": SERVER_VERSION},
        "instructions": "Tessaline: read the user's Spaces, notes and personal memory; everything you write "
        "(memory cards, document proposals) waits for the user's review.",
    }


def call_tool(params):
    if not isinstance(params, dict) or not isinstance(params.get("name"), str):
        raise InvalidParams("tools/call needs a tool 'name'")
    tool = TOOLS_BY_NAME.get(params["name"])
    if tool is None:
        raise InvalidParams("unknown tool: %s" % params["name"])
    try:
        return tool_result(tool["handler"](params.get("arguments")))
    except ToolFailure as failure:
        return tool_result(str(failure), is_error=True)


def list_tools():
    return {"tools": [{key: value for key, value in tool.items() if key != "handler"} for tool in TOOLS]}


METHODS = {
    "initialize": initialize,
    "ping": lambda params: {},
    "tools/list": lambda params: list_tools(),
    "tools/call": call_tool,
}


def is_valid_id(value):
    """A request id as JSON-RPC allows it: a string, a finite number or null."""
    if value is None or isinstance(value, str):
        return True
    if isinstance(value, bool):
        return False
    return isinstance(value, int) or (isinstance(value, float) and math.isfinite(value))


def handle(message):
    """The response to one message, or None for a notification."""
    if not isinstance(message, dict):
        return error_response(None, INVALID_REQUEST, "Invalid Request")
    message_id = message.get("id")
    if not is_valid_id(message_id):
        return error_response(None, INVALID_REQUEST, "Invalid Request: 'id' must be a string, a number or null")
    is_request = "id" in message
    if message.get("jsonrpc") != "2.0":
        return error_response(message_id, INVALID_REQUEST, "Invalid Request")
    if "method" not in message:
        if "result" in message or "error" in message:
            return None  # a response to us; this server sends no requests
        return error_response(message_id, INVALID_REQUEST, "Invalid Request: no 'method'")
    method = message["method"]
    if not isinstance(method, str):
        return error_response(message_id, INVALID_REQUEST, "Invalid Request") if is_request else None
    if not is_request:
        return None  # notifications (initialized, cancelled, ...) need no answer
    handler = METHODS.get(method)
    if handler is None:
        return error_response(message_id, METHOD_NOT_FOUND, "Method not found: %s" % method)
    try:
        return result_response(message_id, handler(message.get("params")))
    except InvalidParams as error:
        return error_response(message_id, INVALID_PARAMS, "Invalid params: %s" % error)
    except ToolFailure as failure:
        return error_response(message_id, INTERNAL_ERROR, str(failure))
    except Exception as error:  # a fault of this server: answer rather than die
        print("tessaline_mcp: %s failed: %r" % (LONE_SURROGATE.sub("?", method), error), file=sys.stderr)
        return error_response(message_id, INTERNAL_ERROR, "Internal error: %s" % error)


def refuse_constant(name):
    raise ValueError("%s is not JSON" % name)


def respond(line):
    try:
        message = json.loads(line, parse_constant=refuse_constant)
    except (ValueError, RecursionError):
        # Not JSON, not UTF-8, nested deeper than the parser goes, or a
        # number too long to convert.
        return error_response(None, PARSE_ERROR, "Parse error")
    if isinstance(message, list):
        if not message:
            return error_response(None, INVALID_REQUEST, "Invalid Request")
        answers = [answer for answer in map(handle, message) if answer is not None]
        return answers or None
    return handle(message)


def encode(answer):
    """One line of UTF-8 JSON. A lone surrogate echoed from the request (a
    method or tool name, an argument's name) becomes U+FFFD."""
    text = json.dumps(answer, ensure_ascii=False, allow_nan=False)
    return (LONE_SURROGATE.sub("\ufffd", text) + "\n").encode("utf-8")


def answer_line(line):
    """The bytes to write for one input line (empty for none). Whatever the
    line holds, the server answers and goes on with the next one."""
    try:
        answer = respond(line)
        return b"" if answer is None else encode(answer)
    except Exception as error:
        print("tessaline_mcp: a request failed: %r" % error, file=sys.stderr)
        return encode(error_response(None, INTERNAL_ERROR, "Internal error"))


def main():
    out = sys.stdout.buffer
    for raw in sys.stdin.buffer:
        line = raw.strip()
        if not line:
            continue
        written = answer_line(line)
        if written:
            out.write(written)
            out.flush()


if __name__ == "__main__":
    main()
