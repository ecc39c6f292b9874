/* Added to the linker's own script for the DLL (plugin/CMakeLists.txt says why). */
SECTIONS
{
  /* The unwind tables of the runtime's C objects: nothing registers them, since the DLL is
     linked without crtbegin.o, and nothing unwinds. And the export directory, which would
     list nothing: an ASI loader only loads the file, and the DLL exports no symbol. */
  /DISCARD/ : { *(.eh_frame*) *(.edata) }
}
INSERT BEFORE .data;

/* The runtime's relocator of pseudo-relocations is replaced by one that applies none
   (Runtime.cpp): there must be none to apply. */
ASSERT(__rt_psrelocs_end == __rt_psrelocs_start,
       "the DLL has runtime pseudo-relocations, which Runtime.cpp's relocator does not apply")
