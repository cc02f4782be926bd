#!/usr/bin/env python3
"""Writes the station-type file fixtures byte by byte from the file layout.

Independent of the C++ writer on purpose: a fault that the reader and the writer share cannot
hide behind fixtures that one of them produced. Run it in this folder; its output is committed.
"""
import struct
import zlib

NULL = object()  # a null QString / QByteArray: length all ones


def i8(v):
    return struct.pack('>b', v) if v < 128 else struct.pack('>B', v)


def i32(v):
    return struct.pack('>i', v)


def i64(v):
    return struct.pack('>q', v)


def boolean(v):
    return b'\x01' if v else b'\x00'


def qstring(s):
    if s is NULL:
        return b'\xff\xff\xff\xff'
    data = s.encode('utf-16-be')
    return struct.pack('>I', len(data)) + data


def qbytes(b):
    if b is NULL:
        return b'\xff\xff\xff\xff'
    return struct.pack('>I', len(b)) + b


def png_chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data +
            struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))


def png_file(width, height, raw):
    """An 8-bit RGBA PNG whose IDAT holds `raw` compressed, all checksums right."""
    return (b'\x89PNG\r\n\x1a\n' +
            png_chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)) +
            png_chunk(b'IDAT', zlib.compress(raw)) + png_chunk(b'IEND', b''))


def png_rgba(width, height, pixels):
    raw = b''
    for y in range(height):
        raw += b'\x00' + b''.join(bytes(p) for p in pixels[y * width:(y + 1) * width])
    return png_file(width, height, raw)


def qimage(png):
    return i32(0) if png is None else i32(1) + png


def pairs(entries):
    return b''.join(i64(k) + qstring(t) for k, t in entries)


def head(number, name, sets, per_set, flag, codec, note):
    return (i32(number) + qstring(name) + i8(sets) + i8(per_set) + boolean(flag) +
            qstring(codec) + qstring(note))


def picture(caption, height, width, png):
    return qstring(caption) + i32(height) + i32(width) + qimage(png)


def group(gid, name, purpose, value, refresh, note):
    return i32(gid) + qstring(name) + i32(purpose) + i32(value) + i32(refresh) + qstring(note)


def parameter(oid, note, key, grp, type_code, community, flag, table0, slots=()):
    """slots: one entry per table-0 key, None for int32 0 or (marker, table, entries)."""
    out = (qstring(oid) + qstring(note) + i64(key) + i32(grp) + i8(type_code) +
           qstring(community) + boolean(flag) + i32(len(table0)) + pairs(table0))
    for slot in slots:
        if slot is None:
            out += i32(0)
        else:
            marker, table, entries = slot
            out += i32(marker) + i64(table) + i32(len(entries)) + pairs(entries)
    return out


def trap(generic, specific, number, text, description, flag):
    return i8(generic) + i8(specific) + i32(number) + qstring(text) + qstring(description) + i8(flag)


def menu_item(file_name, kind, note, shown, caption, program, command):
    return (qstring(file_name) + i32(kind) + qstring(note) + boolean(shown) + qstring(caption) +
            qbytes(program) + qstring(command))


def counted(items):
    return i32(len(items)) + b''.join(items)


def container(records, count=None):
    out = struct.pack('<i', len(records) if count is None else count)
    for r in records:
        out += struct.pack('<i', len(r)) + r
    return out


PIXELS = [(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 128)]


def full_record(png, unusual):
    """unusual: bytes that the reader normalises (an unknown type code, a trap flag of 5), so
    only the file without them can come back byte for byte."""
    return (head(7, 'Радиостанция РС-46М', 1, 2, True, 'Windows-1251', NULL) +
            picture('Норма', 24, 32, png) +
            picture(NULL, 0, 0, None) +
            counted([group(1, 'Состояние', 1, 0, 0, ''),
                     group(5, 'Приёмник', 5, 3, 2000, '1.3.6.1.4.1.52640.1.9.0')]) +
            counted([
                # A bit field: no slots, whatever table 0 holds.
                parameter('1.3.6.1.4.1.52640.1.1.0', NULL, 3, 1, 13, 'kestrel', True,
                          [(0, 'Норма'), (1, 'Авария'), (2, 'Перегрев'), (4, 'Состояние')]),
                # A container of key 500: children 1, 2 and grandchild 17 listed in table 0,
                # its name under 501, and 1000 above the key.
                parameter('1.3.6.1.4.1.52640.1.2.0', 'контейнер', 500, 5, 4, 'public', False,
                          [(1, '255'), (2, '15'), (17, '7'), (501, 'Настройки'), (1000, 'x')],
                          [(1, 1, [(256, 'Канал'), (260, '6')]),
                           None,
                           (3, 17, [(8, 'Мощность'), (12, '1')]),
                           None,
                           None]),
                # A type code the parameter does not know is read as 0, so no slots follow.
                parameter('1.3.6.1.4.1.52640.1.3.0', '', 0, 5, 200 if unusual else 0, '', False,
                          []),
                # Key -1 is above every key when compared unsigned; table -1 is table 0xFFFFFFFF.
                parameter('1.3.6.1.4.1.52640.1.4.0', NULL, -1, 5, 35, 'kestrel', True,
                          [(-1, 'все'), (3, 'три')],
                          [(1, -1, [(5, 'x')]),
                           (2, 3, [(1, 'y')])]),
            ]) +
            counted([trap(6, 3, 12, 'Авария питания', 'powerFail', 5 if unusual else 1)]) +
            counted([menu_item('tuner.sh', 9, '', True, 'Настройка',
                               b'#!/bin/sh\necho tuned\n', 'tuner.sh <ip> <login>'),
                     menu_item('', 2, NULL, False, '', NULL, NULL)]))


def small_record(number, name):
    return (head(number, name, 0, 5, False, NULL, '') +
            counted([group(number, name, 1, 0, 0, '')]) +
            counted([parameter('1.3.6.1.2.1.1.%d.0' % number, NULL, 255, number, 2, 'kestrel',
                               False, [(256, name)])]) +
            counted([]) + counted([]))


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


png = png_rgba(2, 2, PIXELS)
write('full.proto', container([full_record(png, True)]))
write('layout.proto', container([full_record(None, False)]))
write('three.proto', container([small_record(1, 'Первая'), small_record(2, 'Вторая'),
                                small_record(3, 'Третья')]))
# A well-formed PNG header that claims 30000 x 30000 pixels over a few bytes of data.
write('huge_image.proto', container([head(9, 'big', 1, 1, False, NULL, NULL) +
                                     picture('x', 1, 1, png_file(30000, 30000, b'\0' * 1000)) +
                                     counted([]) + counted([]) + counted([]) + counted([])]))
write('empty.proto', b'')
write('three_bytes.proto', b'\x01\x00\x00')
write('zero_count.proto', struct.pack('<i', 0))
write('negative_count.proto', struct.pack('<i', -5))
write('count_beyond_records.proto', container([small_record(1, 'Первая')], count=2))
