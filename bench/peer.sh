# Sourced by the benchmark scripts: sets `peer` to the ReportLab peer script (PEER, else
# shared/peers/rlbench.py in a folder above the checkout: a worktree sits one level deeper) and
# `python` to the interpreter that has Debian's ReportLab package (PYTHON, else /usr/bin/python3).
peer=${PEER:-}
if [ -z "$peer" ]; then
  dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  while [ "$dir" != / ] && [ ! -f "$dir/shared/peers/rlbench.py" ]; do dir=$(dirname "$dir"); done
  peer=$dir/shared/peers/rlbench.py
fi
[ -f "$peer" ] || { echo "missing the peer script rlbench.py: give its path in PEER" >&2; exit 1; }
python=${PYTHON:-/usr/bin/python3}
