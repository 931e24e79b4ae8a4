# Writes "PEMURida.sha256" next to the installed program, in the form sha256sum gives.
set(program_folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PEMU_INSTALL_FOLDER}")
file(SHA256 "${program_folder}/PEMURida" digest)
file(WRITE "${program_folder}/PEMURida.sha256" "${digest}  PEMURida\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${program_folder}/PEMURida.sha256")
