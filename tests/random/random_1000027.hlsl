cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 4) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      d = uint(int((~b)) >> (1473635307u & 31));
    } }
    c = (uniforms[c & 3].w & 4294967280u);
    d = (uint(int(a) >> (c & 31)) ^ 4241194475u);
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    array[uint(max(int(c), int(c))) & 3] = d;
    a ^= d;
    d ^= (firstbithigh(c));
  } }
  [branch] if ((int(uniforms[1].z) < int(u) ? v : uniforms[2].z) < uint(int(u) >> (u & 31))) {
    c += b;
  } else {
    array[(d / (b | 1)) & 3] = d;
    b += uniforms[(id + 32u) & 3].w;
    [forcecase] switch ((uniforms[0].z ^ 16u) & 7) {
    case 5:
    case 3:
    case 1: {
      array[((b & 3) != (id & 3) ? c : d) & 3] = b;
      [branch] if ((a * 1119076267u) >= max(a, 4294967280u)) {
        a ^= ((id & 7) < 4 ? (c / (id | 1)) : ((id & 3) != (a & 3) ? a : d));
        { precise uint t = uint((float(c) * asfloat(d) + asfloat(d))); b = t; }
        { precise uint t = ((-a) - a); c = t; }
      } else {
        { uint t = c; c = b; b = t; }
      }
      break;
    }
    case 0:
    case 6:
    default: {
      d += array[u & 3];
      break;
    }
    }
  }
  { precise uint t = uint(max(int((-c)), int(16u))); a += t; }
  [branch] if ((v - uniforms[2].z) < uniforms[uniforms[2].z & 3].w) {
    d ^= v;
    c += (b & a);
    [branch] if ((((u << (v & 31)) ^ u) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = c; c = a; a = t; }
      } }
    } else {
      { precise uint t = ((id ^ id) / ((b & d) | 1)); a = t; }
      v = (source[u % 42].y * raw.Load((v & 63) * 4));
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((id & 7) < 6) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((source[c % 42].x ^ ((id & 7) < 1 ? a : b)) & 1) == 0) { { precise uint t = array[(id + d) & 3]; b = t; } break; }
        [branch] if ((b + d) >= array[id & 3]) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = (countbits((int(i0) >= int(i0) ? v : u)));
        c += (((c ^ (firstbithigh(a))) & 1) == 0 ? (-d) : (v % (a | 2)));
      } }
    } }
    a = uint(max(int(uint(max(int(d), int(id)))), int(a)));
    [forcecase] switch ((d | d) & 7) {
    case 0:
    default: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b = (reversebits(uint(int(a) >> (3169725937u & 31))));
        [branch] if (uint(max(int(uniforms[1].z), int(u))) >= v) { continue; }
        [branch] if ((((countbits(uniforms[1].z)) ^ (a < d ? a : v)) & 1) == 0) { continue; }
        b ^= (reversebits(array[b & 3]));
      } }
      break;
    }
    case 1:
    case 2: {
      a += ((b + id) % (641u | 2));
      a += (~(d / (b | 1)));
      break;
    }
    case 4: {
      [forcecase] switch (b & 7) {
      case 0:
      case 5: {
        c += max((b * a), 2034765841u);
        break;
      }
      default:
      case 4: {
        a ^= (max(c, b) | 464014460u);
        break;
      }
      case 7:
      case 1: {
        u ^= uint(int((countbits(u))) >> (2617887257u & 31));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a = source[(id | u) % 42].x;
        [branch] if (int(array[id & 3]) >= int(max(i0, 1504618642u))) { array[(d & 64u) & 3] = array[a & 3]; discard; }
        array[typed[a & 63] & 3] = i0;
      } }
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
