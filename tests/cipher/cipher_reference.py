#!/usr/bin/env python3
"""A second implementation of the table cipher, written on its own from the cipher's rules, that
prints the known answers the C++ tests hold (run it to check or to extend them)."""

# The substitution table, as the driver holds it: a permutation made by Fisher-Yates from a
# fixed 32-bit linear congruential generator.
def substitution():
    state = 0x2B7E1516
    table = list(range(256))
    for i in range(255, 0, -1):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        j = (state >> 8) % (i + 1)
        table[i], table[j] = table[j], table[i]
    return table

T = substitution()


def key_from_text(text, kind, most):
    key = [0] * 8
    if kind not in (6, 8):
        return bytes(key)
    b = 0
    for c in text[:most]:
        if 0x20 < c < 0x7F:
            key[(b >> 1) & 7] ^= (c & 0x0F) << (4 * (b & 1))
            b += 1
    if kind == 6:
        key[4], key[5] = key[0], key[1]
    return bytes(key)


def s2(v):
    return T[v & 0xFF] | (T[v >> 8] << 8)


class State:
    def __init__(self):
        self.w = [0] * 5

    def step(self, a, key, x):
        w = self.w
        k = key[a & 7] | (key[(a & 7) + 1] << 8)
        w[4], w[3], w[2], w[1] = w[3], w[2], w[1], w[0]
        w[0] = s2(x ^ k)
        v = w[1] ^ k
        w[1] = T[((v >> 8) & 0xF0) | (v & 0x0F)] | (T[(w[0] & 0xF0) | ((v >> 8) & 0x0F)] << 8)
        w[2] = s2(((w[2] ^ k) & 0x0F0F) | (w[1] & 0xF0F0))
        w[3] = w[3] ^ k
        t = (w[4] & 0x0F0F) | (w[2] & 0xF0F0)
        w[4] = (T[t & 0xFF] ^ (k >> 8)) | ((T[t >> 8] ^ (k & 0xFF)) << 8)
        return w[4]


def word(b, i):
    return b[i] | (b[i + 1] << 8)


def xor_half(src, dst, n, key):
    if n < 8:
        return
    s = State()
    for a in (n - 8, n - 6, n - 4, n - 2):
        s.step(a, key, word(src, a))
    for i in range(0, n, 2):
        o = s.step(i, key, word(src, i))
        dst[i] ^= o & 0xFF
        dst[i + 1] ^= o >> 8


def encipher(data, key):
    assert len(data) % 4 == 0
    h = len(data) // 2
    a, b = bytearray(data[:h]), bytearray(data[h:])
    xor_half(a, b, h, key)
    xor_half(b, a, h, key)
    return bytes(a + b)


def group_key(group, password):
    g = bytearray(key_from_text(group, 8, 8))
    m = key_from_text(password, 6, 16)
    xor_half(bytes(g), g, 8, m)
    return bytes(g)


def hexs(b):
    return "".join("%02X" % x for x in b)


def answer_lines(lines):
    """Each line: KEYHEX DATAHEX; prints the data enciphered with the key."""
    for line in lines:
        line = line.strip()
        if line:
            key, data = (bytes.fromhex(x) for x in line.split())
            print(hexs(encipher(data, key)))


if __name__ == "__main__":
    import sys
    if sys.argv[1:] == ["--stdin"]:
        answer_lines(sys.stdin)
        sys.exit(0)
    for text, kind, most in [(b"SECRET", 6, 16), (b"ab cd", 6, 16), (b"sales", 8, 8),
                             (b"0123456789ABCDEFGH", 6, 16), (b"0123456789ABCDEFGH", 6, 18)]:
        print("key", text, kind, most, hexs(key_from_text(text, kind, most)))
    k = key_from_text(b"SECRET", 6, 16)
    for n in (16, 20, 32, 36):
        print("encipher", n, hexs(encipher(bytes(range(n)), k)))
    print("group", hexs(group_key(b"SALES", b"MASTER")))
    print("group", hexs(group_key(b"m%2p&wq7", b"admin123")))
