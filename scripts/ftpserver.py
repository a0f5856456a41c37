#!/usr/bin/python3
"""A small FTP server on 127.0.0.1 for the transfer tests and the benchmark.

Run it with Debian's interpreter (/usr/bin/python3, module python3-pyftpdlib).
It serves one account whose home is --home, binds --port (0: a free port) and
prints "PORT <n>" on its first line, then one line per event:
"LOGIN <user>", "LOGIN-FAILED <user>", "RECEIVED <name>", "INCOMPLETE <name>",
"RENAMED <new name>", and one line "> COMMAND" for every command a client sends (the argument of
PASS masked). With --log FILE those lines go to FILE instead (a client that
never reads the output cannot stall the server). The server stores an ASCII
upload with LF line ends; with --raw DIR it also keeps the bytes of each
upload as they crossed the wire, in DIR/<name> (renamed with the file).
The password comes from --password, or from the file --password-file (so
that it never shows in the process list).

Misbehaviours for the tests:
  --refuse NAME     answers "550 Upload refused." to STOR of that file name
                    (or of its temporary name, .NAME.part)
  --stall-stor      never answers a STOR (a server that hangs mid-transfer)
  --drop-login N    closes the connection, without a reply, at the Nth login
  --refuse-rename   answers "550 Rename refused." to every RNTO
  --throttle BPS    receives at most BPS bytes per second on each data connection
"""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


log = sys.stdout


def say(text, out=None):
    out = out or log
    out.write(text + "\n")
    out.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password")
    parser.add_argument("--password-file")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--stall-stor", action="store_true")
    parser.add_argument("--drop-login", type=int, default=0)
    parser.add_argument("--refuse-rename", action="store_true")
    parser.add_argument("--throttle", type=int, default=0)
    parser.add_argument("--raw")
    parser.add_argument("--log")
    args = parser.parse_args()
    if args.log:
        global log
        log = open(args.log, "a")

    password = args.password
    if args.password_file:
        with open(args.password_file) as f:
            password = f.read().rstrip("\n")
    if password is None:
        parser.error("--password or --password-file is required")
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, password, args.home, perm="elradfmwMT")

    class RawKeepingDTP(ThrottledDTPHandler):
        """Copies each received chunk before the ASCII line-end conversion."""
        raw_file = None
        # 0: no limit
        read_limit = args.throttle

        def recv(self, buffer_size):
            chunk = ThrottledDTPHandler.recv(self, buffer_size)
            if args.raw and chunk and self.receive and self.file_obj is not None:
                if self.raw_file is None:
                    name = os.path.basename(self.file_obj.name)
                    self.raw_file = open(os.path.join(args.raw, name), "wb")
                self.raw_file.write(chunk)
                self.raw_file.flush()
            return chunk

        def close(self):
            if self.raw_file is not None:
                self.raw_file.close()
                self.raw_file = None
            ThrottledDTPHandler.close(self)

    class Handler(FTPHandler):
        logins = 0
        # Failed logins answer at once: the tests need no brute-force delay.
        auth_failed_timeout = 0
        dtp_handler = RawKeepingDTP

        def pre_process_command(self, line, cmd, arg):
            say("> " + ("PASS ******" if cmd == "PASS" else line))
            return FTPHandler.pre_process_command(self, line, cmd, arg)

        def ftp_PASS(self, line):
            Handler.logins += 1
            if args.drop_login and Handler.logins == args.drop_login:
                say("DROPPED")
                self.close()
                return
            return FTPHandler.ftp_PASS(self, line)

        def ftp_STOR(self, file, mode="w"):
            if args.stall_stor:
                say("STALLED " + os.path.basename(file))
                return
            name = os.path.basename(file)
            # The name the upload is for, also under its temporary name.
            if name.startswith(".") and name.endswith(".part"):
                name = name[1:-len(".part")]
            if name in args.refuse:
                self.respond("550 Upload refused.")
                return
            return FTPHandler.ftp_STOR(self, file, mode)

        def ftp_RNTO(self, path):
            source = self._rnfr
            if args.refuse_rename:
                self._rnfr = None
                self.respond("550 Rename refused.")
                return
            result = FTPHandler.ftp_RNTO(self, path)
            if result:
                say("RENAMED " + os.path.basename(path))
                if args.raw:
                    old = os.path.join(args.raw, os.path.basename(source))
                    if os.path.exists(old):
                        os.replace(old, os.path.join(args.raw, os.path.basename(path)))
            return result

        def on_login(self, username):
            say("LOGIN " + username)

        def on_login_failed(self, username, password):
            say("LOGIN-FAILED " + username)

        def on_file_received(self, file):
            say("RECEIVED " + os.path.basename(file))

        def on_incomplete_file_received(self, file):
            say("INCOMPLETE " + os.path.basename(file))

    Handler.authorizer = authorizer
    Handler.banner = "Varnel test server ready."
    server = FTPServer(("127.0.0.1", args.port), Handler)
    server.max_cons = 64
    say("PORT %d" % server.socket.getsockname()[1], sys.stdout)
    try:
        server.serve_forever(handle_exit=False)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main()
