/* The least a process can be: start, exit with status 0. */
int main(void)
{
    return 0;
}
