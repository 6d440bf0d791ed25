// The program entry: one window, the clock, until it is closed.
#include "app/Main1.h"

int main()
{
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    return platform::Application->Run();
}
