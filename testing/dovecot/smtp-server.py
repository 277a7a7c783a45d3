#!/usr/bin/python3
"""The test fixture's SMTP server: takes mail on loopback and delivers it into the Maildirs of the
fixture's Dovecot, so that a test can read a sent message back over POP3 or IMAP.

    smtp-server.py DIR PLAIN_PORT SMTPS_PORT CLEAR_AUTH_PORT

PLAIN_PORT       clear text, STARTTLS offered, AUTH offered only after STARTTLS
SMTPS_PORT       TLS on connect, AUTH offered
CLEAR_AUTH_PORT  clear text only: no STARTTLS, AUTH offered in clear

Users and passwords are those of DIR/users (Dovecot's passwd-file); TLS uses DIR/tls/good.pem.
A recipient whose local part names a user (any domain) is accepted and gets the message as a new
file in DIR/mail/USER/Maildir/new/; any other recipient is refused with 550. Every command the
server is sent goes to DIR/smtp.log (AUTH data masked by the library).
"""
import itertools
import logging
import os
import signal
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def read_users(path):
    users = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(":")
            if len(fields) >= 2 and fields[1].startswith("{PLAIN}"):
                users[fields[0]] = fields[1][len("{PLAIN}"):]
    return users


class Delivery:
    def __init__(self, root, users):
        self.root = root
        self.users = users
        self.counter = itertools.count(1)

    def user_of(self, address):
        local = address.split("@", 1)[0]
        return local if local in self.users else None

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.user_of(address) is None:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 2.1.5 OK"

    async def handle_DATA(self, server, session, envelope):
        # Dovecot reads Maildir files with either line end; plain LF is what it writes itself.
        content = envelope.original_content.replace(b"\r\n", b"\n")
        for user in sorted({self.user_of(a) for a in envelope.rcpt_tos}):
            self.deliver(user, content)
        return "250 2.0.0 Message accepted for delivery"

    def deliver(self, user, content):
        maildir = os.path.join(self.root, "mail", user, "Maildir")
        now = time.time()
        name = "%d.M%06dP%dQ%06d.tidewatch-smtp" % (int(now), int((now % 1) * 1e6), os.getpid(), next(self.counter))
        draft = os.path.join(maildir, "tmp", name)
        with open(draft, "wb") as f:
            f.write(content)
        # Dovecot's mail processes run as another user and must read, move and remove it.
        os.chmod(draft, 0o666)
        os.rename(draft, os.path.join(maildir, "new", name))


def authenticator_for(users):
    def authenticate(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        # Not "handled": the library then answers a refusal with 535 itself.
        return AuthResult(success=login in users and users[login] == password, handled=False)

    return authenticate


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    plain_port, smtps_port, clear_auth_port = (int(p) for p in sys.argv[2:5])
    logging.basicConfig(filename=os.path.join(root, "smtp.log"), level=logging.DEBUG,
                        format="%(asctime)s %(name)s %(message)s")
    users = read_users(os.path.join(root, "users"))
    tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    tls.load_cert_chain(os.path.join(root, "tls", "good.pem"), os.path.join(root, "tls", "good.key"))
    handler = Delivery(root, users)
    common = dict(hostname="127.0.0.1", authenticator=authenticator_for(users), auth_required=False,
                  server_hostname="localhost", ident="Tidewatch test SMTP")
    controllers = [
        Controller(handler, port=plain_port, tls_context=tls, auth_require_tls=True, **common),
        Controller(handler, port=smtps_port, ssl_context=tls, auth_require_tls=False, **common),
        Controller(handler, port=clear_auth_port, auth_require_tls=False, **common),
    ]
    for controller in controllers:
        controller.start()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        signal.pause()
    finally:
        for controller in controllers:
            controller.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
