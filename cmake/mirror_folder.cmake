# Makes DEST an exact copy of SRC (files deleted from SRC go from DEST too), then touches STAMP.
#   cmake -DSRC=<folder> -DDEST=<folder> -DSTAMP=<file> -P mirror_folder.cmake
file(REMOVE_RECURSE "${DEST}")
file(COPY "${SRC}/" DESTINATION "${DEST}")
file(TOUCH "${STAMP}")
