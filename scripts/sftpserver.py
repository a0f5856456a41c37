#!/usr/bin/python3
"""A small SFTP server on 127.0.0.1 for the secure transfer tests.

Run it with Debian's interpreter (/usr/bin/python3, module python3-asyncssh).
It serves one account whose files live under --home (the client sees --home
as "/"), logging in with a password or with the client key in --client-key.
Its host key is the OpenSSH private key in --host-key. Both keys are made
(ed25519, OpenSSH format, no passphrase) when their files do not exist yet;
an existing client key may be protected by --client-passphrase.

It binds --port (0: a free port) and prints "HOSTKEY <public key>",
"CLIENTKEY <public key>", then "PORT <n>", then one line per event:
"LOGIN <user>", "LOGIN-FAILED <user>", "RECEIVED <name>", "RENAMED <new name>".
"""
import argparse
import asyncio
import logging
import os
import sys
import warnings

warnings.simplefilter("ignore")  # asyncssh's imports warn about old ciphers

import asyncssh  # noqa: E402


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--host-key", required=True)
    parser.add_argument("--client-key", required=True)
    parser.add_argument("--client-passphrase")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    def key(path, passphrase=None):
        if not os.path.exists(path):
            asyncssh.generate_private_key("ssh-ed25519").write_private_key(path)
            os.chmod(path, 0o600)
        return asyncssh.read_private_key(path, passphrase)

    host_key = key(args.host_key)
    client_key = key(args.client_key, args.client_passphrase).export_public_key()
    say("HOSTKEY " + host_key.export_public_key().decode().strip())
    say("CLIENTKEY " + client_key.decode().strip())

    class Server(asyncssh.SSHServer):
        def begin_auth(self, username):
            return True

        def password_auth_supported(self):
            return True

        def validate_password(self, username, password):
            ok = username == args.user and password == args.password
            say(("LOGIN " if ok else "LOGIN-FAILED ") + username)
            return ok

        def public_key_auth_supported(self):
            return True

        def validate_public_key(self, username, key):
            ok = username == args.user and key.export_public_key() == client_key
            if ok:
                say("LOGIN " + username)
            return ok

    class Files(asyncssh.SFTPServer):
        def __init__(self, chan):
            super().__init__(chan, chroot=args.home)
            self.writing = {}

        def open(self, path, pflags, attrs):
            file = super().open(path, pflags, attrs)
            if pflags & asyncssh.FXF_WRITE:
                self.writing[id(file)] = os.path.basename(path.decode())
            return file

        def close(self, file_obj):
            super().close(file_obj)
            name = self.writing.pop(id(file_obj), None)
            if name is not None:
                say("RECEIVED " + name)

        def rename(self, oldpath, newpath):
            result = super().rename(oldpath, newpath)
            say("RENAMED " + os.path.basename(newpath.decode()))
            return result

    async def serve():
        server = await asyncssh.listen(
            "127.0.0.1", args.port, server_host_keys=[host_key], server_factory=Server,
            sftp_factory=Files, allow_scp=False)
        say("PORT %d" % server.sockets[0].getsockname()[1])
        await asyncio.Event().wait()

    try:
        asyncio.run(serve())
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    logging.basicConfig(level=logging.CRITICAL)
    main()
