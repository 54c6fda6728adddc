# The executable's export table, read with objdump: every plug-in interface function under its
# plain C name, and nothing decorated (C++ mangling or a stdcall @n suffix).
# Usage: cmake -DOBJDUMP=... -DEXE=... -P CheckExports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${EXE} has no export table")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\r\n]+" rows "${table}")
set(names)
foreach(row ${rows})
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND names ${name})
endforeach()
set(expected GetHostAppID GetHostAppVersion GetHostAppProperty GetGpuNum GetGpuHandle GetGpuID GetI2CBusNum
    GetTimestamp LocalizeStr LocalizeWnd ReadRegisterUchar ReadRegisterUshort ReadRegisterUlong WriteRegisterUchar
    WriteRegisterUshort WriteRegisterUlong ReadI2C WriteI2C ReadBusDataUchar ReadBusDataUshort ReadBusDataUlong
    WriteBusDataUchar WriteBusDataUshort WriteBusDataUlong ReadMSR WriteMSR inport inportw inportd outport outportw
    outportd)
foreach(name ${expected})
  list(FIND names ${name} found)
  if(found EQUAL -1)
    message(FATAL_ERROR "export ${name} missing from ${EXE}; exports: ${names}")
  endif()
endforeach()
foreach(name ${names})
  if(name MATCHES "^_Z|@|\\?")
    message(FATAL_ERROR "decorated export ${name} in ${EXE}")
  endif()
endforeach()
list(LENGTH expected count)
message(STATUS "${count} plug-in exports present, none decorated")
