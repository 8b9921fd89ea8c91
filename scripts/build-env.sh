# Sourced by the scripts that build (test.sh, demo.sh, fuzz.sh, bench.sh, readme-example.sh), with $here set
# to the checkout. A fresh clone in another folder (as CI makes one) reuses the compiler cache of the last
# build: ccache takes paths relative to the checkout and leaves the folder out of the hash. The option that
# makes the assertions' file names relative names the checkout, but the object it gives is the same in
# every checkout, so it is left out of the hash too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR=1
case " ${CCACHE_IGNOREOPTIONS:-} " in
  *" -fmacro-prefix-map=* "*) ;;
  *) export CCACHE_IGNOREOPTIONS="${CCACHE_IGNOREOPTIONS:+$CCACHE_IGNOREOPTIONS }-fmacro-prefix-map=*" ;;
esac
