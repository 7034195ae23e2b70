#include <cstdio>
int main() { std::puts("nandhost: not built yet"); return 2; }
