#include "shell/app_main.h"

int main(int argc, char** argv) { return oskelt::app_main(argc, argv); }
