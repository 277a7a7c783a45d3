"""The servers of tls-fixture written in Python: a plain one, a TLS one whose greeting
travels in the same packet as its last handshake message, and a TLS one that sends records no
ordinary server library sends on request (records without data, alerts in clear or encrypted).

    tls_servers.py PLAIN_PORT GREETING_PORT CRAFTED_PORT CERT KEY
"""
import hashlib
import hmac
import os
import socket
import ssl
import sys
import tempfile
import threading
import time

from cryptography.hazmat.primitives.ciphers.aead import AESGCM


def listen(port):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(8)
    return listener


def drain(conn):
    while conn.recv(4096):
        pass


def plain(conn):
    with conn:
        conn.sendall(b"+OK plain\r\n")
        drain(conn)


def greeting(conn, context):
    # The handshake runs through memory, so the server's last flight can be held back and sent
    # together with the greeting, as a busy server's often arrive.
    with conn:
        started = handshake(conn, context, hold_last_flight=True)
        if started is None:
            return
        tls, outgoing = started[0], started[1]
        tls.write(b"* OK greeting\r\n")
        conn.sendall(outgoing.read())
        drain(conn)


def handshake(conn, context, hold_last_flight=False):
    """Runs a server handshake through memory; returns the TLS object, its outgoing and
    incoming buffers and both randoms, or None when the client went away. With
    hold_last_flight the server's last handshake flight stays in the outgoing buffer."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    client_random = server_random = None
    while True:
        try:
            tls.do_handshake()
            break
        except ssl.SSLWantReadError:
            pending = outgoing.read()
            if pending:
                # record header (5), handshake header (4), version (2), then the random
                if server_random is None:
                    server_random = pending[11:43]
                conn.sendall(pending)
            data = conn.recv(65536)
            if not data:
                return None
            if client_random is None:
                client_random = data[11:43]
            incoming.write(data)
    if not hold_last_flight:
        conn.sendall(outgoing.read())
    return tls, outgoing, incoming, client_random, server_random


def prf(secret, label, seed, size):
    """The pseudo-random function of TLS 1.2 with SHA-256."""
    out, a = b"", label + seed
    while len(out) < size:
        a = hmac.new(secret, a, hashlib.sha256).digest()
        out += hmac.new(secret, a + label + seed, hashlib.sha256).digest()
    return out[:size]


class ServerRecords:
    """Writes the server's records of a TLS 1.2 AES-128-GCM session by hand, from its master
    secret, so that any content can be sent (the library would refuse an empty record)."""

    def __init__(self, master, client_random, server_random):
        block = prf(master, b"key expansion", server_random + client_random, 40)
        self.aead, self.salt, self.seq = AESGCM(block[16:32]), block[36:40], 1  # Finished was 0

    def seal(self, kind, plain):
        explicit = self.seq.to_bytes(8, "big")
        aad = explicit + bytes([kind]) + b"\x03\x03" + len(plain).to_bytes(2, "big")
        body = explicit + self.aead.encrypt(self.salt + explicit, plain, aad)
        self.seq += 1
        return bytes([kind]) + b"\x03\x03" + len(body).to_bytes(2, "big") + body


def crafted(conn, cert, key):
    # Each client line asks for what comes next:
    #   EMPTY n       n records without data, then "+OK after n"
    #   ALERT         an encrypted fatal alert (internal error)
    #   CLEAR ALERT   the same alert in clear
    #   anything else a record without data every 100 ms for 8 s, then the connection ends
    with conn:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        context.maximum_version = ssl.TLSVersion.TLSv1_2
        context.set_ciphers("ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256")
        handle, keylog = tempfile.mkstemp(prefix="tls-keylog-")
        os.close(handle)
        try:
            context.keylog_filename = keylog
            started = handshake(conn, context)
            if started is None:
                return
            tls, _, incoming, client_random, server_random = started
            master = None
            with open(keylog) as lines:
                for line in lines:
                    words = line.split()
                    if len(words) == 3 and words[0] == "CLIENT_RANDOM" and words[1] == client_random.hex():
                        master = bytes.fromhex(words[2])
        finally:
            os.unlink(keylog)
        records = ServerRecords(master, client_random, server_random)
        conn.sendall(records.seal(23, b"+OK crafted\r\n"))
        pending = b""
        while True:
            while b"\n" not in pending:
                data = conn.recv(65536)
                if not data:
                    return
                incoming.write(data)
                try:
                    pending += tls.read(65536)
                except ssl.SSLWantReadError:
                    pass
                except (ssl.SSLError, ssl.SSLZeroReturnError):
                    return
            line, pending = pending.split(b"\n", 1)
            line = line.strip()
            if line.startswith(b"EMPTY "):
                count = int(line.split()[1])
                conn.sendall(b"".join(records.seal(23, b"") for _ in range(count)) +
                             records.seal(23, b"+OK after %d\r\n" % count))
            elif line == b"ALERT":
                conn.sendall(records.seal(21, b"\x02\x50"))
            elif line == b"CLEAR ALERT":
                conn.sendall(b"\x15\x03\x03\x00\x02\x02\x50")
            else:
                for _ in range(80):
                    conn.sendall(records.seal(23, b""))
                    time.sleep(0.1)
                return


def serve(listener, handler, *args):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handler, args=(conn,) + args, daemon=True).start()


def main():
    plain_port, greeting_port, crafted_port = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    cert, key = sys.argv[4], sys.argv[5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    plain_listener, greeting_listener = listen(plain_port), listen(greeting_port)
    crafted_listener = listen(crafted_port)
    threading.Thread(target=serve, args=(plain_listener, plain), daemon=True).start()
    threading.Thread(target=serve, args=(crafted_listener, crafted, cert, key), daemon=True).start()
    serve(greeting_listener, greeting, context)


main()
