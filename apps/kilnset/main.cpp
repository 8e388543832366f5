// Entry point; the program's start-up grows here as its subsystems land.
int main(int, char**) { return 0; }
