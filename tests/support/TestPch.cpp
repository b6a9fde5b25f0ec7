// The precompiled header of the test code is built with this file; it holds nothing of its own.
