# fish completion for zerant-cli: commands, the options of the command given,
# interface names, and files for batch and --ssid-file.

# The command given so far, or nothing; an option's value is never taken for one.
function __zerant_cli_command
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        switch $words[1]
            case get set batch
                echo $words[1]
                return
            case --port --ssid --ssid-file --interface --jobs --pace
                set -e words[1]
        end
        set -e words[1]
    end
end

# Whether the command given is $argv[1] ("" for none yet).
function __zerant_cli_is
    set -l command (__zerant_cli_command)
    test "$command" = "$argv[1]"
end

complete -c zerant-cli -f
complete -c zerant-cli -n '__zerant_cli_is ""' -a get -d 'look up a device'
complete -c zerant-cli -n '__zerant_cli_is ""' -a set -d "set a device's address and SSID"
complete -c zerant-cli -n '__zerant_cli_is ""' -a batch -d 'run a CSV file of devices'

complete -c zerant-cli -l json -d 'print the results as JSON'
complete -c zerant-cli -l port -x -d 'UDP port of the lookups and SET IP'
complete -c zerant-cli -l interface -x -a '(string replace -r "@.*" "" (ip -o link show 2>/dev/null | string split -f2 ": "))' -d 'send by this interface'
complete -c zerant-cli -l all-interfaces -d 'send by every interface that is up with IPv4'
complete -c zerant-cli -l debug -d 'print what is sent and received'
complete -c zerant-cli -l help -d 'print the help and exit'
complete -c zerant-cli -l version -d 'print the version and exit'

complete -c zerant-cli -n '__zerant_cli_is get' -l explain -d 'say which interface the lookup took and what came back'
complete -c zerant-cli -n '__zerant_cli_is get' -l dry-run -d 'check the entries; a lookup changes nothing'
complete -c zerant-cli -n '__zerant_cli_is set' -l ssid -x -d 'also set the SSID'
complete -c zerant-cli -n '__zerant_cli_is set' -l ssid-file -r -F -d 'also set the SSID read from this file (- for standard input)'
complete -c zerant-cli -n '__zerant_cli_is set' -l dry-run -d 'check the entries and look the device up; set nothing'
for command in set batch
    complete -c zerant-cli -n "__zerant_cli_is $command" -s y -l yes -d 'take the address that the device reports'
    complete -c zerant-cli -n "__zerant_cli_is $command" -s n -l no -d 'keep the address given'
end
complete -c zerant-cli -n '__zerant_cli_is batch' -l dry-run -d 'check the file and send nothing'
complete -c zerant-cli -n '__zerant_cli_is batch' -l jobs -x -d 'rows at once'
complete -c zerant-cli -n '__zerant_cli_is batch' -l pace -x -d 'least milliseconds between two requests'
complete -c zerant-cli -n '__zerant_cli_is batch' -F
