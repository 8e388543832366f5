#!/usr/bin/env python3
"""Writes the small seed corpora of the game-format fuzz targets (run from the repository root: python3 fuzz/formats/seed_corpus.py)."""
import os
import struct

def u32(*v):
    return struct.pack('<%dI' % len(v), *v)

def mip(w, h, name, fill=3):
    n = w * h
    offs = [40, 40 + n, 40 + n + n // 4, 40 + n + n // 4 + n // 16]
    data = name.encode().ljust(16, b'\0')[:16] + u32(w, h, *offs)
    return data + bytes([fill]) * (n + n // 4 + n // 16 + n // 64)

def pak(entries):
    body = b''
    dirb = b''
    for name, data in entries:
        dirb += name.encode().ljust(56, b'\0')[:56] + u32(12 + len(body), len(data))
        body += data
    return b'PACK' + u32(12 + len(body), len(dirb)) + body + dirb

def wad(entries):
    body = b''
    dirb = b''
    for name, typ, data in entries:
        dirb += u32(12 + len(body), len(data), len(data)) + bytes([typ, 0, 0, 0]) + name.encode().ljust(16, b'\0')[:16]
        body += data
    return b'WAD2' + u32(len(entries), 12 + len(body)) + body + dirb

def pcx(w, h, pixels):
    bpl = w if w % 8 == 0 else (w & ~7) + 8
    hdr = bytes([10, 5, 1, 8]) + struct.pack('<8H', 0, 0, w - 1, h - 1, w, h, 0, 0)[:12]
    hdr = hdr.ljust(65, b'\0') + bytes([1]) + struct.pack('<HH', bpl, 1)
    hdr = hdr.ljust(128, b'\0')
    out = b''
    for y in range(h):
        row = pixels[y * w:(y + 1) * w]
        for v in row:
            out += bytes([v]) if v < 0xC0 else bytes([0xC1, v])
        if bpl > w:
            out += bytes([0xC0 + bpl - w, 0])
    return hdr + out + b'\x0c' + bytes(range(256)) * 3

def bsp(entities, textures):
    lumps = []
    for i in range(15):
        if i == 0:
            lumps.append(entities.encode() + b'\0')
        elif i == 2:
            t = u32(len(textures))
            at = 4 + 4 * len(textures)
            for x in textures:
                t += u32(at)
                at += len(x)
            lumps.append(t + b''.join(textures))
        else:
            lumps.append(bytes([i]) * (i + 1))
    out = b''
    hdr = u32(29)
    for l in lumps:
        hdr += u32(124 + len(out), len(l))
        out += l
    return hdr + out

def spr(frames):
    w = max(f[0] for f in frames)
    h = max(f[1] for f in frames)
    out = b'IDSP' + u32(1, 2) + struct.pack('<f', 8.0) + u32(w, h, len(frames)) + struct.pack('<f', 0.0) + u32(0)
    for fw, fh in frames:
        out += u32(0) + struct.pack('<ii', -(fw // 2), fh // 2) + u32(fw, fh) + bytes([5]) * (fw * fh)
    return out

def mdl(w, h, skins):
    hdr = b'IDPO' + u32(6) + struct.pack('<10f', 1, 1, 1, 0, 0, 0, 10, 0, 0, 20) + u32(skins, w, h, 1, 1, 1, 0, 8, 0)
    # Room for the geometry counted: one vertex (12 bytes), one triangle (16), one frame (32).
    return hdr + (u32(0) + bytes([7]) * (w * h)) * skins + b'geometry' + bytes(52)

def lmp(w, h):
    return u32(w, h) + bytes([9]) * (w * h)

def put(target, name, data):
    d = os.path.join('fuzz', target[0], 'corpus', target[1])
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)

sample_wad = wad([('wall', 0x44, mip(16, 16, 'wall')), ('CONCHARS', 0x44, bytes(16384)), ('conchars', 0x44, bytes(100)),
                  ('pic', 0x42, lmp(4, 2)), ('palette', 0x40, bytes(768))])
put(('formats', 'pak_fuzz'), 'two.pak', pak([('maps/start.bsp', b'bsp'), ('../evil.cfg', b'x')]))
put(('formats', 'pak_fuzz'), 'empty.pak', pak([]))
put(('formats', 'wad2_fuzz'), 'sample.wad', sample_wad)
put(('formats', 'wad2_fuzz'), 'empty.wad', wad([]))
put(('formats', 'mip_fuzz'), 'wall.mip', mip(16, 16, 'wall'))
put(('formats', 'mip_fuzz'), 'header.mip', mip(8, 8, 'x')[:40])
put(('library', 'wad2_texture_fuzz'), 'sample.wad', sample_wad)
put(('workstation', 'wad_archive_fuzz'), 'sample.wad', sample_wad)
put(('workstation', 'pcx_fuzz'), 'odd.pcx', pcx(5, 3, [1, 2, 0xD0, 4, 5] * 3))
put(('workstation', 'pcx_fuzz'), 'eight.pcx', pcx(8, 2, [7] * 16))
put(('workstation', 'bsp_fuzz'), 'small.bsp', bsp('{\n"classname" "worldspawn"\n}\n', [mip(16, 16, 'wall'), mip(8, 8, 'sky')]))
put(('workstation', 'spr_fuzz'), 'two.spr', spr([(4, 4), (6, 2)]))
put(('workstation', 'mdl_fuzz'), 'two.mdl', mdl(4, 2, 2))
put(('workstation', 'lmp_fuzz'), 'pic.lmp', lmp(4, 2))
put(('workstation', 'lmp_fuzz'), 'palette.lmp', bytes(768))
