"""The servers of tls-fixture written in Python: a plain one, and a TLS one whose greeting
travels in the same packet as its last handshake message.

    tls_servers.py PLAIN_PORT GREETING_PORT CERT KEY
"""
import socket
import ssl
import sys
import threading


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
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = context.wrap_bio(incoming, outgoing, server_side=True)
        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                pending = outgoing.read()
                if pending:
                    conn.sendall(pending)
                data = conn.recv(65536)
                if not data:
                    return
                incoming.write(data)
        tls.write(b"* OK greeting\r\n")
        conn.sendall(outgoing.read())
        drain(conn)


def serve(listener, handler, *args):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=handler, args=(conn,) + args, daemon=True).start()


def main():
    plain_port, greeting_port, cert, key = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    plain_listener, greeting_listener = listen(plain_port), listen(greeting_port)
    threading.Thread(target=serve, args=(plain_listener, plain), daemon=True).start()
    serve(greeting_listener, greeting, context)


main()
