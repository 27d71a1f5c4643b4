/* A library for the interposer's dlopen test to load from the host root. */
int uvo_test_plugin_answer(void);

int uvo_test_plugin_answer(void)
{
    return 42;
}
