// The precompiled header of the libraries with windows is built with this file; it holds nothing of its own.
