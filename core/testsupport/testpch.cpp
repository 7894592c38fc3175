// Carrier of the precompiled header shared by the tests.
