/*
 * Hands control to quillon::run and exits with 0 once it returns.
 */
#include "app/startup.hpp"

int main() { quillon::run(); }
