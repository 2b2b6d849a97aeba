/* The smallest shell hyperfine can be given (-S): "redirect -c 'PROGRAM [ARG..]
 * [<INPUT] [>OUTPUT]'" opens INPUT as standard input and OUTPUT (created or
 * truncated) as standard output and execs PROGRAM, a path, with its words as
 * arguments; "redirect -c ''" only exits, which is what hyperfine times as the
 * shell's own start-up and subtracts. Static, so that what is subtracted is
 * small and steady. Words are separated by blanks; there is no quoting. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

enum { MostWords = 16 };

int main(int argc, char** argv)
{
    if (argc != 3 || strcmp(argv[1], "-c") != 0)
        return 127;
    char* Arguments[MostWords + 1];
    int Count = 0;
    for (char* Word = strtok(argv[2], " "); Word != NULL; Word = strtok(NULL, " ")) {
        if (Word[0] != '<' && Word[0] != '>') {
            if (Count == MostWords)
                return 127;
            Arguments[Count++] = Word;
            continue;
        }
        int IsInput = Word[0] == '<';
        if (Word[1] == '\0')
            return 127;
        int Fd = IsInput ? open(Word + 1, O_RDONLY) : open(Word + 1, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (Fd < 0 || dup2(Fd, IsInput ? 0 : 1) < 0)
            return 126;
        close(Fd);
    }
    if (Count == 0)
        return 0;
    Arguments[Count] = NULL;
    execv(Arguments[0], Arguments);
    return 127;
}
