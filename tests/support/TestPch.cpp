// Carries the precompiled header that the test programs share; never run.
int main()
{
    return 0;
}
