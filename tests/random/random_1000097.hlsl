cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((uniforms[3].z - v) ^ (uniforms[1].z >> (875686665u & 31))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch ((c / (id | 1)) & 7) {
      default: {
        [branch] if (int((c << (c & 31))) >= int((a << (u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((~id)) < int((((a ^ b) & 1) == 0 ? c : d))) { break; }
        break;
      }
      case 7:
      case 2: {
        v += (i0 & uniforms[2].z);
        break;
      }
      case 1: {
        { uint t = a; a = d; d = t; }
        break;
      }
      case 4: {
        [branch] if (int((uint(abs(int(u))))) < int(uint(min(int(u), int(i0))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        b += array[c & 3];
        break;
      }
      }
      [branch] if (array[c & 3] >= array[b & 3]) { break; }
    } }
    { uint t = b; b = d; d = t; }
    [forcecase] switch ((((u ^ u) & 1) == 0 ? c : d) & 7) {
    default: {
      a ^= ((d >= id ? a : d) < array[d & 3] ? (u | 2640360128u) : (d - id));
      break;
    }
    case 7: {
      { uint old; InterlockedOr(slots[id], (u >> (b & 31)), old); c ^= old; }
      break;
    }
    case 1: {
      b = min((v - 3040227846u), (d < c ? uniforms[0].z : a));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = a; a = b; b = t; }
        [branch] if (int((uniforms[0].z - uniforms[1].z)) < int(max(i0, u))) { { precise uint t = (int((int(a) >= int(uniforms[0].z) ? c : b)) < int(max(i0, d)) ? max(a, id) : c); b += t; } continue; }
      } }
      break;
    }
    case 6:
    case 4:
    case 2: {
      [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != (uint(min(int(uniforms[2].z), int(v))) & 3)) {
        a = (firstbithigh((d & 2147483647u)));
        { uint t = c; c = b; b = t; }
        { precise uint t = ((id & 1u) / (3137393459u | 1)); b = t; }
      }
      break;
    }
    }
  }
  { precise uint t = ((id | 3802756060u) | (asfloat(id) == float(d) ? c : 4294967280u)); b += t; }
  array[uint(max(int(a), int(c))) & 3] = ((id * d) * (d << (b & 31)));
  [branch] if (uint(max(int(d), int(3182939145u))) < uint(int(d) >> (2943010411u & 31))) { c += uint(min(int((c * c)), int(4294967295u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint old; InterlockedMin(slots[id], (a * a), old); c ^= old; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
