cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = array[(((id ^ c) & 1) == 0 ? v : uniforms[2].z) & 3];
  [branch] if (((v + 4126613904u) & 3) != ((u | uniforms[3].z) & 3)) {
    d = (uint(min(int(a), int(uniforms[2].z))) << (c & 31));
    [branch] if (((firstbitlow(b)) & 3) != (uniforms[d & 3].w & 3)) {
      [branch] if (int((int(u) >= int(v) ? v : u)) >= int((int(v) < int(u) ? v : v))) {
        u += (countbits((v | uniforms[3].z)));
        { uint t = c; c = a; a = t; }
        v = u;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(a) >= int(min(d, d))) { a ^= (((uniforms[2].z & 3) != (b & 3) ? d : d) >> (b & 31)); break; }
        d ^= (v * (id - 1026343790u));
        u += min((v & i0), (~u));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= ((a & id) & 3221228659u);
      } }
      c += (uint(abs(int((id ^ id)))));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= ((c >> (a & 31)) / (255u | 1));
        b = uniforms[id & 3].w;
      } }
    }
  } else {
    [branch] if (((max(uniforms[2].z, 2634643075u) ^ a) & 1) == 0) { a += (array[b & 3] ^ uint(min(int(id), int(4294967295u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(array[d & 3]) >= int(id)) {
      [branch] if ((u & 3) != (uint(max(int(d), int(2147483648u))) & 3)) {
        u = typed[(u + u) & 63];
        u ^= (uniforms[v & 3].w + u);
        array[(d >> (16777215u & 31)) & 3] = (uint(int(u) >> (uniforms[2].z & 31)) ^ 825925993u);
      }
      { uint t = c; c = d; d = t; }
      [branch] if ((id & 7) < 5) {
        v = (firstbithigh((uint(abs(int(u))))));
        [branch] if (((uint(min(int(u), int(v))) ^ (-u)) & 1) == 0) { d ^= (max(id, d) | 1u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((v & d) % ((id | uniforms[0].z) | 2));
      } else {
        c += uniforms[3].z;
        a += (firstbithigh(max(c, d)));
        a = ((c - b) - 16777215u);
        d += (uint(min(int(b), int(64u))) + uint(max(int(d), int(d))));
      }
      b ^= (firstbithigh(c));
    } else {
      c += uint(int((int(id) < int(b) ? d : uniforms[3].z)) >> ((c ^ c) & 31));
      u = (int((uniforms[2].z | uniforms[0].z)) >= int((v + 16777215u)) ? v : max(u, v));
      v ^= ((v / (uniforms[0].z | 1)) >> (2u & 31));
    }
    v = (~(uniforms[0].z << (1499242919u & 31)));
    v = (uint(max(int(v), int(65535u))) >> ((u % (1443972238u | 2)) & 31));
  }
  [branch] if ((id & 7) < 6) {
    [branch] if (uniforms[v & 3].w >= uniforms[3].z) {
      [branch] if ((((uint(abs(int(u)))) ^ (u >> (v & 31))) & 1) == 0) { { uint t = a; a = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((u | v) & 7) {
      case 1: {
        u += (reversebits(u));
        c = ((c | d) - (-id));
        break;
      }
      case 6: {
        a = b;
        { uint t = a; a = c; c = t; }
        break;
      }
      }
      u += (~uint(max(int(uniforms[3].z), int(u))));
      [forcecase] switch ((u - uniforms[0].z) & 7) {
      default:
      case 7:
      case 0:
      case 5: {
        [branch] if (u < (v * v)) { b ^= (min(d, 4002297530u) * 3212844143u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a = uniforms[d & 3].w;
        a ^= b;
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        v += uint(int((countbits(u))) >> ((firstbithigh(u)) & 31));
        [branch] if ((c / (4294967295u | 1)) >= uniforms[id & 3].w) { break; }
        [branch] if ((uint(abs(int(u)))) < uint(max(int(v), int(v)))) { break; }
        [branch] if (int((d >> (d & 31))) < int(i0)) { continue; }
      } }
    }
    c = (uint(abs(int((c >> (b & 31))))));
    c = uint(max(int(array[c & 3]), int(source[a % 42].w)));
  } else {
    a = uint(int((uniforms[3].z - uniforms[0].z)) >> (1151727176u & 31));
    d += (((raw.Load((a & 63) * 4) ^ (a & id)) & 1) == 0 ? (countbits(c)) : id);
    { uint t = a; a = c; c = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [forcecase] switch ((v + u) & 7) {
    case 1: {
      [branch] if ((v << (3806177457u & 31)) < i0) {
        c ^= (c * 2872794578u);
        [branch] if (uniforms[b & 3].w < (c / (uniforms[2].z | 1))) { u = (firstbithigh((v >> (7u & 31)))); break; }
      }
      [branch] if ((i0 / (455992626u | 1)) >= (v & 3969118083u)) {
        a = uniforms[1].z;
        u = uint(min(int((((uniforms[2].z ^ uniforms[3].z) & 1) == 0 ? u : i0)), int(2961872136u)));
      } else {
        c ^= (reversebits(a));
      }
      break;
    }
    case 2: {
      d = ((uint(abs(int(a)))) | 2723871678u);
      [branch] if (int(b) >= int(b)) {
        c ^= uint(min(int(c), int(uint(max(int(d), int(d))))));
        v ^= (countbits((v % (i0 | 2))));
        c ^= ((int(c) < int(uniforms[0].z) ? id : id) >> (1u & 31));
        [branch] if (int((u < u ? v : v)) < int((-v))) { d += (c & uint(int(id) >> (v & 31))); break; }
      } else {
        [branch] if ((id & 7) < 5) { break; }
        c += (a >= v ? (c % (uniforms[3].z | 2)) : (firstbitlow(v)));
      }
      break;
    }
    default: {
      v ^= min((uniforms[0].z * i0), u);
      break;
    }
    }
    c = ((uniforms[3].z + id) >> (3269519838u & 31));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      d += uint(min(int(array[id & 3]), int(uint(min(int(id), int(c))))));
      [branch] if (int(uint(int(u) >> (2399391774u & 31))) >= int(uniforms[0].z)) {
        [branch] if ((-v) >= (uniforms[0].z - 4106966270u)) { break; }
        d ^= ((-v) | uint(int(id) >> (64u & 31)));
        u ^= uniforms[source[v % 42].x & 3].w;
      }
      v += (uniforms[2].z & v);
    } }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        v ^= uint(min(int((-u)), int(1729519202u)));
        d = min((~id), (c % (3u | 2)));
      } }
      b = (c / ((a ^ a) | 1));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 6) { v += source[(i0 >= uniforms[3].z ? uniforms[1].z : v) % 42].y; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
