#include "lib/startup.hpp"

int main() { quillon::run(); }
