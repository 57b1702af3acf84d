#!/usr/bin/env python3
"""Compile the library's resources into one C++ source file, and the ids of
the named strings into a header.

resources/strings.txt      string table: "<id> <text>" per line, '#' starts a
                           comment line, escapes \\n \\t \\\\ \\xHH; the text is
                           stored in code page 1252. A string the code uses
                           gets a name: "<id>:<name> <text>", the name a
                           kCamelCase identifier unique in the table; the
                           text still starts after the one space.
resources/DIALOG/<NAME>.txt  a dialog template in text form (below), compiled
                           to the binary form that the window core reads.
resources/<TYPE>/<NAME>.*  any other resource: its bytes, found by type and
                           name (upper case, without the extension).

Dialog template text form, one statement a line, '#' starts a comment line,
coordinates in dialog units, styles as names or numbers joined by '|' ("NOT
name" removes a default style):
    DIALOG x, y, cx, cy               the client area
    STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
    EXSTYLE ...
    CAPTION "text"
    FONT points, "face"
    LTEXT|CTEXT|RTEXT "text", id, x, y, cx, cy [, styles]
    ICON|BITMAP "", id, x, y, cx, cy [, styles]           (static picture)
    PUSHBUTTON|DEFPUSHBUTTON|CHECKBOX|AUTOCHECKBOX|RADIOBUTTON|AUTORADIOBUTTON|
    GROUPBOX "text", id, x, y, cx, cy [, styles]
    EDITTEXT id, x, y, cx, cy [, styles]
    LISTBOX id, x, y, cx, cy [, styles]
    CONTROL "text", id, "CLASS", styles, x, y, cx, cy [, exstyles]
Strings take the escapes of strings.txt and \" for a quote.

Accelerator table text form (resources/ACCELERATORS/<NAME>.txt), one entry a
line, '#' starts a comment line:
    "X", id [, VIRTKEY] [, SHIFT] [, CONTROL] [, ALT]
    VK_NAME | number, id, VIRTKEY [, SHIFT] [, CONTROL] [, ALT]
"X" is a character ("^X" its control character); with VIRTKEY a letter or
digit names its key. Compiled to 8 bytes an entry, little-endian: flags
(FVIRTKEY 0x01, FSHIFT 0x04, FCONTROL 0x08, FALT 0x10, 0x80 on the last),
key, command id and a zero word.

Usage: rescomp.py <resources> <out.cpp> [<out.h>]; out.h receives a constexpr
int for each named string, its id as the table writes it (a negative id is
the error code that the code passes around).
"""
import struct
import os
import re
import sys


def unescape(text, where):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != '\\':
            out += c.encode('cp1252')
            i += 1
            continue
        if i + 1 >= len(text):
            sys.exit(f"{where}: dangling backslash")
        n = text[i + 1]
        if n == 'n':
            out.append(10)
            i += 2
        elif n == 'r':
            out.append(13)
            i += 2
        elif n == 't':
            out.append(9)
            i += 2
        elif n == '\\':
            out.append(92)
            i += 2
        elif n == 'x':
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            sys.exit(f"{where}: unknown escape \\{n}")
    return bytes(out)


STYLES = {
    'WS_OVERLAPPED': 0, 'WS_POPUP': 0x80000000, 'WS_CHILD': 0x40000000,
    'WS_MINIMIZE': 0x20000000, 'WS_VISIBLE': 0x10000000, 'WS_DISABLED': 0x08000000,
    'WS_CLIPSIBLINGS': 0x04000000, 'WS_CLIPCHILDREN': 0x02000000,
    'WS_MAXIMIZE': 0x01000000, 'WS_CAPTION': 0x00C00000, 'WS_BORDER': 0x00800000,
    'WS_DLGFRAME': 0x00400000, 'WS_VSCROLL': 0x00200000, 'WS_HSCROLL': 0x00100000,
    'WS_SYSMENU': 0x00080000, 'WS_THICKFRAME': 0x00040000, 'WS_GROUP': 0x00020000,
    'WS_TABSTOP': 0x00010000, 'WS_MINIMIZEBOX': 0x00020000, 'WS_MAXIMIZEBOX': 0x00010000,
    'WS_EX_DLGMODALFRAME': 0x1, 'WS_EX_TOPMOST': 0x8, 'WS_EX_TOOLWINDOW': 0x80,
    'DS_SYSMODAL': 0x2, 'DS_3DLOOK': 0x4, 'DS_SETFONT': 0x40, 'DS_MODALFRAME': 0x80,
    'DS_CENTER': 0x800,
    'BS_PUSHBUTTON': 0, 'BS_DEFPUSHBUTTON': 1, 'BS_CHECKBOX': 2, 'BS_AUTOCHECKBOX': 3,
    'BS_RADIOBUTTON': 4, 'BS_GROUPBOX': 7, 'BS_AUTORADIOBUTTON': 9, 'BS_OWNERDRAW': 0xB,
    'SS_LEFT': 0, 'SS_CENTER': 1, 'SS_RIGHT': 2, 'SS_ICON': 3, 'SS_BLACKRECT': 4,
    'SS_BITMAP': 0xE, 'SS_NOPREFIX': 0x80,
    'ES_LEFT': 0, 'ES_MULTILINE': 4, 'ES_AUTOHSCROLL': 0x80, 'ES_READONLY': 0x800,
    'ES_NUMBER': 0x2000, 'ES_PASSWORD': 0x20,
    'LBS_NOTIFY': 1, 'LBS_SORT': 2,
    'SBS_HORZ': 0, 'SBS_VERT': 1,
}

CHILD = 0x40000000 | 0x10000000
SHORTHANDS = {
    # keyword: (class, default style, takes text)
    'LTEXT': ('STATIC', CHILD | 0x00020000 | 0x0, True),
    'CTEXT': ('STATIC', CHILD | 0x00020000 | 0x1, True),
    'RTEXT': ('STATIC', CHILD | 0x00020000 | 0x2, True),
    'ICON': ('STATIC', CHILD | 0x3, True),
    'BITMAP': ('STATIC', CHILD | 0xE, True),
    'PUSHBUTTON': ('BUTTON', CHILD | 0x00010000 | 0, True),
    'DEFPUSHBUTTON': ('BUTTON', CHILD | 0x00010000 | 1, True),
    'CHECKBOX': ('BUTTON', CHILD | 0x00010000 | 2, True),
    'AUTOCHECKBOX': ('BUTTON', CHILD | 0x00010000 | 3, True),
    'RADIOBUTTON': ('BUTTON', CHILD | 4, True),
    'AUTORADIOBUTTON': ('BUTTON', CHILD | 9, True),
    'GROUPBOX': ('BUTTON', CHILD | 7, True),
    'EDITTEXT': ('EDIT', CHILD | 0x00800000 | 0x00010000 | 0x80, False),
    'LISTBOX': ('LISTBOX', CHILD | 0x00800000 | 0x00200000 | 1, False),
}


def tokens(line, where):
    """Split a statement into words, numbers, strings, ',' and '|'."""
    out = []
    i = 0
    while i < len(line):
        c = line[i]
        if c.isspace():
            i += 1
        elif c in ',|':
            out.append(c)
            i += 1
        elif c == '"':
            j = i + 1
            raw = ''
            while j < len(line) and line[j] != '"':
                if line[j] == '\\' and j + 1 < len(line) and line[j + 1] == '"':
                    raw += '"'
                    j += 2
                    continue
                if line[j] == '\\' and j + 1 < len(line):
                    raw += line[j:j + 2]
                    j += 2
                    continue
                raw += line[j]
                j += 1
            if j >= len(line):
                sys.exit(f"{where}: unterminated string")
            out.append(('str', unescape(raw, where)))
            i = j + 1
        else:
            j = i
            while j < len(line) and not line[j].isspace() and line[j] not in ',|"':
                j += 1
            out.append(line[i:j])
            i = j
    return out


def split_args(toks):
    """Comma-separated arguments, each a list of tokens."""
    args = [[]]
    for t in toks:
        if t == ',':
            args.append([])
        else:
            args[-1].append(t)
    return args


def number(arg, where):
    if len(arg) != 1 or isinstance(arg[0], tuple):
        sys.exit(f"{where}: expected a number")
    try:
        return int(arg[0], 0)
    except ValueError:
        sys.exit(f"{where}: expected a number, not {arg[0]}")


def string(arg, where):
    if len(arg) != 1 or not isinstance(arg[0], tuple):
        sys.exit(f"{where}: expected a quoted string")
    return arg[0][1]


def styles(arg, base, where):
    value = base
    negate = False
    for t in arg:
        if t == '|':
            continue
        if isinstance(t, tuple):
            sys.exit(f"{where}: a style cannot be a string")
        if t == 'NOT':
            negate = True
            continue
        if t in STYLES:
            v = STYLES[t]
        else:
            try:
                v = int(t, 0)
            except ValueError:
                sys.exit(f"{where}: unknown style {t}")
        value = (value & ~v) if negate else (value | v)
        negate = False
    return value & 0xFFFFFFFF


def pack_str(data):
    if len(data) > 0xFFFF:
        sys.exit("dialog string too long")
    return struct.pack('<H', len(data)) + data


def compile_dialog(text, where):
    head = {'rect': None, 'style': 0x80000000 | 0x00C00000 | 0x80, 'exstyle': 0,
            'caption': b'', 'points': 8, 'face': b''}
    controls = []
    for n, line in enumerate(text.splitlines(), 1):
        at = f"{where}:{n}"
        stripped = line.strip()
        if not stripped or stripped.startswith('#'):
            continue
        toks = tokens(stripped, at)
        key = toks[0]
        rest = toks[1:]
        if key in ('STYLE', 'EXSTYLE'):
            head['style' if key == 'STYLE' else 'exstyle'] = styles(rest, 0, at)
            continue
        args = split_args(rest)
        if key == 'DIALOG':
            if len(args) != 4:
                sys.exit(f"{at}: DIALOG x, y, cx, cy")
            head['rect'] = [number(a, at) for a in args]
        elif key == 'CAPTION':
            head['caption'] = string(args[0], at)
        elif key == 'FONT':
            head['points'] = number(args[0], at)
            head['face'] = string(args[1], at) if len(args) > 1 else b''
        elif key == 'CONTROL':
            if len(args) not in (8, 9):
                sys.exit(f"{at}: CONTROL \"text\", id, \"class\", styles, x, y, cx, cy [, ex]")
            cls = string(args[2], at).decode('cp1252').upper()
            controls.append((styles(args[3], CHILD, at),
                             styles(args[8], 0, at) if len(args) == 9 else 0,
                             [number(a, at) for a in args[4:8]], number(args[1], at),
                             cls.encode('cp1252'), string(args[0], at)))
        elif key in SHORTHANDS:
            cls, base, has_text = SHORTHANDS[key]
            label = b''
            if has_text:
                label = string(args[0], at)
                args = args[1:]
            if len(args) not in (5, 6):
                form = '"text", ' if has_text else ''
                sys.exit(f"{at}: {key} {form}id, x, y, cx, cy [, styles]")
            style = styles(args[5], base, at) if len(args) == 6 else base
            controls.append((style, 0, [number(a, at) for a in args[1:5]], number(args[0], at),
                             cls.encode('cp1252'), label))
        else:
            sys.exit(f"{at}: unknown statement {key}")
    if head['rect'] is None:
        sys.exit(f"{where}: no DIALOG line")
    if len(controls) > 0xFFFF:
        sys.exit(f"{where}: too many controls")
    out = bytearray(b'DLG1')
    out += struct.pack('<II4hHH', head['style'], head['exstyle'], *head['rect'],
                       head['points'], len(controls))
    out += pack_str(head['caption']) + pack_str(head['face'])
    for style, ex, rect, cid, cls, label in controls:
        out += struct.pack('<II4hi', style, ex, *rect, cid)
        out += pack_str(cls) + pack_str(label)
    return bytes(out)


VIRTUAL_KEYS = {
    'VK_BACK': 0x08, 'VK_TAB': 0x09, 'VK_RETURN': 0x0D, 'VK_ESCAPE': 0x1B,
    'VK_SPACE': 0x20, 'VK_PRIOR': 0x21, 'VK_NEXT': 0x22, 'VK_END': 0x23,
    'VK_HOME': 0x24, 'VK_LEFT': 0x25, 'VK_UP': 0x26, 'VK_RIGHT': 0x27,
    'VK_DOWN': 0x28, 'VK_INSERT': 0x2D, 'VK_DELETE': 0x2E,
}
VIRTUAL_KEYS.update({f'VK_F{n}': 0x6F + n for n in range(1, 13)})
ACCEL_FLAGS = {'VIRTKEY': 0x01, 'NOINVERT': 0x02, 'SHIFT': 0x04, 'CONTROL': 0x08, 'ALT': 0x10}


def accel_number(text, where):
    try:
        return int(text, 0)
    except ValueError:
        sys.exit(f"{where}: expected a number, not {text}")


def compile_accelerators(text, where):
    entries = []
    for n, raw in enumerate(text.splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith('#'):
            continue
        at = f"{where}:{n}"
        parts = [p.strip() for p in line.split(',')]
        if len(parts) < 2:
            sys.exit(f"{at}: expected KEY, id [, flags]")
        flags = 0
        for f in parts[2:]:
            if f not in ACCEL_FLAGS:
                sys.exit(f"{at}: unknown flag {f}")
            flags |= ACCEL_FLAGS[f]
        key = parts[0]
        if key.startswith('"'):
            if len(key) < 3 or not key.endswith('"'):
                sys.exit(f"{at}: a key in quotes is one character")
            ch = unescape(key[1:-1], at)
            if len(ch) == 2 and ch[0] == ord('^'):
                code = ch[1] & 0x1F
            elif len(ch) == 1:
                code = ch[0]
            else:
                sys.exit(f"{at}: a key in quotes is one character")
            if flags & 0x01:
                if not (chr(code).isalnum() and code < 128):
                    sys.exit(f"{at}: VIRTKEY takes a letter or a digit in quotes")
                code = ord(chr(code).upper())
        elif key in VIRTUAL_KEYS:
            code = VIRTUAL_KEYS[key]
            if not flags & 0x01:
                sys.exit(f"{at}: {key} needs VIRTKEY")
        else:
            code = accel_number(key, at)
        cmd = accel_number(parts[1], at)
        if not (0 <= code <= 0xFFFF and 0 <= cmd <= 0xFFFF):
            sys.exit(f"{at}: key or id out of range")
        entries.append([flags, code, cmd])
    if not entries:
        sys.exit(f"{where}: no entries")
    entries[-1][0] |= 0x80
    return b''.join(struct.pack('<HHHH', f, k, c, 0) for f, k, c in entries)


def c_bytes(data):
    parts = []
    for k in range(0, len(data), 20):
        parts.append(','.join(str(b) for b in data[k:k + 20]))
    return ',\n    '.join(parts) if parts else '0'


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: rescomp.py <resources> <out.cpp> [<out.h>]")
    src, dst = sys.argv[1], sys.argv[2]
    strings = {}
    names = []  # (name, id as written), in table order
    path = os.path.join(src, 'strings.txt')
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip('\n')
                if not line.strip() or line.lstrip().startswith('#'):
                    continue
                m = re.match(r'^(-?\d+)(:\S*)? (.*)$', line)
                if not m:
                    sys.exit(f"{path}:{n}: expected '<id> <text>' or '<id>:<name> <text>'")
                sid = int(m.group(1)) & 0xFFFF
                if sid in strings:
                    sys.exit(f"{path}:{n}: string {sid} defined twice")
                if m.group(2):
                    name = m.group(2)[1:]
                    if not re.fullmatch(r'k[A-Z][A-Za-z0-9]*', name):
                        sys.exit(f"{path}:{n}: '{name}' is not a kCamelCase name")
                    if any(name == other for other, _ in names):
                        sys.exit(f"{path}:{n}: name {name} given twice")
                    names.append((name, int(m.group(1))))
                strings[sid] = unescape(m.group(3), f"{path}:{n}")

    blobs = []
    for entry in sorted(os.listdir(src)):
        folder = os.path.join(src, entry)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            if os.path.isfile(full):
                with open(full, 'rb') as f:
                    data = f.read()
                if entry.upper() == 'DIALOG' and name.lower().endswith('.txt'):
                    data = compile_dialog(data.decode('utf-8'), full)
                elif entry.upper() == 'ACCELERATORS' and name.lower().endswith('.txt'):
                    data = compile_accelerators(data.decode('utf-8'), full)
                blobs.append((entry.upper(), os.path.splitext(name)[0].upper(), data))

    out = ['// Generated by tools/rescomp.py; do not edit.',
           '#include "platform/win/system/resource_data.h"', '',
           'namespace win::resdata {', '']
    for i, sid in enumerate(sorted(strings)):
        data = c_bytes(strings[sid] + bytes([0]))
        out.append(f'static const unsigned char s{i}[] = {{{data}}};')
    out.append('const StringEntry kStrings[] = {')
    for i, sid in enumerate(sorted(strings)):
        out.append(f'    {{{sid}u, reinterpret_cast<const char*>(s{i}), {len(strings[sid])}u}},')
    if not strings:
        out.append('    {0u, "", 0u},')
    out.append('};')
    out.append(f'const size_t kStringCount = {len(strings)};')
    out.append('')
    for i, (_, _, data) in enumerate(blobs):
        out.append(f'static const unsigned char b{i}[] = {{\n    {c_bytes(data)}}};')
    out.append('const BlobEntry kBlobs[] = {')
    for i, (typ, name, data) in enumerate(blobs):
        out.append(f'    {{"{typ}", "{name}", b{i}, {len(data)}u}},')
    if not blobs:
        out.append('    {"", "", nullptr, 0u},')
    out.append('};')
    out.append(f'const size_t kBlobCount = {len(blobs)};')
    out.append('')
    out.append('}  // namespace win::resdata')
    write_text(dst, '\n'.join(out) + '\n')
    if len(sys.argv) == 4:
        write_ids(sys.argv[3], names)


def write_ids(dst, names):
    out = ['// Generated by tools/rescomp.py from resources/strings.txt; do not edit.',
           '#pragma once', '']
    for name, sid in names:
        out.append(f'constexpr int {name} = {sid};')
    write_text(dst, '\n'.join(out) + '\n')


def write_text(dst, text):
    # Rewritten only when it changes, so that a new dialog or bitmap does not
    # recompile every user of the string ids.
    if os.path.exists(dst):
        with open(dst) as f:
            if f.read() == text:
                return
    os.makedirs(os.path.dirname(dst) or '.', exist_ok=True)
    tmp = dst + '.tmp'
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, dst)


if __name__ == '__main__':
    main()
