# Sourced by the test command and its stages: a timing line for each step, so that a run shows
# where its time went.

# timed LABEL COMMAND...: runs the command and prints how long it took, whatever its outcome.
timed()
{
    local label=$1 start=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "timing: $label took $((SECONDS - start)) s"
    return $status
}
