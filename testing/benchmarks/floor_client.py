#!/usr/bin/env python3
"""The least conversation that lists a mailbox, for benchmarks only: what a check would cost if
the client had nothing else to do. After the greeting it sends the login and the listings in one
flight, reads every reply and hangs up without waiting for the goodbye. Prints the median wall
time of RUNS sessions in seconds.

Usage: floor_client.py POP3|IMAP4 PORT USER PASSWORD [RUNS]
"""
import socket
import statistics
import sys
import time


def read_until(reader, done):
    while True:
        line = reader.readline()
        if not line:
            raise ConnectionError("the server closed the connection")
        if done(line):
            return


def pop3(port, user, password):
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        reader = s.makefile("rb")
        reader.readline()
        s.sendall(f"USER {user}\r\nPASS {password}\r\nSTAT\r\nUIDL\r\nLIST\r\n".encode())
        for _ in range(3):
            reader.readline()
        for _ in range(2):
            if reader.readline().startswith(b"+OK"):
                read_until(reader, lambda line: line.rstrip(b"\r\n") == b".")
        s.sendall(b"QUIT\r\n")


def imap4(port, user, password):
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        reader = s.makefile("rb")
        reader.readline()
        s.sendall(f'a1 LOGIN "{user}" "{password}"\r\na2 SELECT INBOX\r\n'
                  "a3 FETCH 1:* (UID RFC822.SIZE FLAGS)\r\n".encode())
        read_until(reader, lambda line: line.startswith(b"a3 "))
        s.sendall(b"a4 CLOSE\r\n")


def main():
    protocol, port, user, password = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    runs = int(sys.argv[5]) if len(sys.argv) > 5 else 5
    session = pop3 if protocol == "POP3" else imap4
    times = []
    for _ in range(runs):
        start = time.monotonic()
        session(port, user, password)
        times.append(time.monotonic() - start)
    print(f"{statistics.median(times):.3f}")


if __name__ == "__main__":
    main()
