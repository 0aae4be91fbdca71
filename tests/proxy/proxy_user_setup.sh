#!/usr/bin/env bash
# Creates the system account the SOCKS 5 user/password test logs in with:
# dante checks user names and passwords against the system's accounts, so the
# test needs one whose password it knows. Only ever creates this one account,
# and only when it does not exist yet; an existing account is left alone.
#
#   proxy_user_setup.sh USER PASSWORD
# Exit 0: the account exists (made now or before); 2: not root; 1: failed.
set -euo pipefail
user=$1 password=$2
if id -u "$user" >/dev/null 2>&1; then
  exit 0
fi
if ((EUID != 0)); then
  echo "proxy_user_setup: account '$user' missing and not root" >&2
  exit 2
fi
useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
  --comment "vindra proxy test login" "$user"
echo "$user:$password" | chpasswd
echo "proxy_user_setup: created account '$user'" >&2
