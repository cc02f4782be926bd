#!/usr/bin/env python3
"""Builds consolesetup's file fixtures from the file layout alone, with Python's own code pages
and zlib's CRC-32, so that a fault shared by the program's writer and reader cannot hide.
Run it in this folder; the files it writes are committed."""
import random
import struct
import zlib


def image():
    b = bytearray(2304)
    b[0:10] = b"PS_KALVIS "
    b[11] = 1
    b[12:16] = b"\xff\xff\xff\xff"
    b[16:20] = bytes([10, 20, 30, 40])
    b[20] = 24
    b[24:28] = bytes([10, 20, 30, 1])
    b[52:56] = bytes([10, 20, 30, 2])
    b[72] = 20
    b[76], b[77], b[79] = 3, 2, 3
    b[96:96 + 9] = "Пульт ДНЦ".encode("cp866")
    b[128] = 1
    b[130:132] = struct.pack("<H", 5062)
    b[132:136] = bytes([172, 16, 0, 9])
    b[136:144] = b"12345678"
    b[144:176] = bytes(range(0x80, 0xA0))
    b[176:186] = b"auth.login"
    # radio book: entry 0, and a name holding the frame's own bytes 0x7E and 0x65
    b[256:260] = bytes([10, 0, 0, 7])
    b[260:260 + 5] = "Склад".encode("cp866")
    b[272:276] = bytes([10, 0, 0, 8])
    b[276:288] = b"~e~e~e~e~e~e"
    # DMR book entry 0, with a top byte the program ignores
    b[768:772] = struct.pack("<I", 0x56000000 | 2501234)
    b[772:772 + 6] = "Иванов".encode("cp866")
    # consoles
    b[576:580] = bytes([10, 5, 5, 5])
    b[580:580 + 12] = "Диспетчер-12".encode("cp866")
    # a reserved byte the program never writes
    b[1000] = 0xAB
    b[1952:1952 + 12] = b"+74951234567"
    b[1964:1964 + 11] = "Дежурный ДС".encode("cp866")
    return b


def config_file(img, comment):
    text = comment.replace("\n", "\r\n").encode("cp866")[:239]
    body = bytearray(2544)
    body[0:len(text)] = text
    body[240:] = img
    return b"ps_kalvis \x00\x00" + struct.pack("<I", zlib.crc32(bytes(body))) + bytes(body)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


img = image()
write("config.ps_kal", config_file(img, "Пульт ДНЦ\nсмена 2"))
write("long.ps_kal", config_file(img, "Пульт ДНЦ\nсмена 2") + b"junk" * 25)
ranged = bytearray(img)
ranged[79] = 9
write("range.ps_kal", config_file(ranged, "вне диапазона"))
# What saving config.ps_kal's image with a comment of 120 + 1 + 200 characters gives: the line
# break takes two bytes, the comment is cut at 239 bytes.
write("long_comment.ps_kal", config_file(img, "Ж" * 120 + "\n" + "z" * 200))

# Address-book text files in Windows-1251.
write("radio.txt", "\r\n".join([
    "10.0.0.7;Склад",
    "10.0.0.8 Депо",
    "",
    ";;\t10.0.0.9\t\tПост 9;лишнее",
    "10.0.0.10",
]).encode("cp1251") + b"\n")
write("dmr.txt", "\n".join([
    "2501234,Иванов",
    "16777216;Петров",
    "-5\tСидоров",
]).encode("cp1251") + b"\n")
write("long_line.txt", ("10.1.1.1;" + "Я" * 291 + "\n" + "10.2.2.2;Второй\n").encode("cp1251"))
rnd = random.Random(66)
write("junk.bin", bytes(rnd.randrange(256) for _ in range(6000)))
