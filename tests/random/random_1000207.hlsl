cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 4) { discard; }
  [forcecase] switch ((b << (d & 31)) & 7) {
  case 5:
  case 3:
  case 6: {
    array[min(v, 31u) & 3] = (d >= (d & uniforms[1].z) ? uniforms[d & 3].w : raw.Load((id & 63) * 4));
    v += ((reversebits(v)) * 3683830638u);
    break;
  }
  case 1: {
    [branch] if (int((~v)) < int(uint(min(int(u), int(3382172589u))))) {
      [forcecase] switch (uint(int(v) >> (u & 31)) & 7) {
      case 1: {
        c ^= (uint(min(int(d), int(7u))) << (id & 31));
        break;
      }
      case 2: {
        b ^= (countbits(min(c, 4294967295u)));
        break;
      }
      default: {
        array[raw.Load((c & 63) * 4) & 3] = ((d * 65535u) >= ((d & 3) != (a & 3) ? d : d) ? (b + b) : (firstbitlow(d)));
        c = uint(max(int(raw.Load((a & 63) * 4)), int(0u)));
        break;
      }
      case 7:
      case 4: {
        [branch] if ((id & 7) < 4) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        u ^= ((u | u) + (i0 ^ u));
        b ^= ((b & 2147483648u) & 2171188036u);
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= v;
        { uint t = c; c = d; d = t; }
        d += array[uint(min(int(a), int(2469844246u))) & 3];
        { uint t = a; a = b; b = t; }
      } }
      a = (firstbitlow(uniforms[3].z));
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (uint(min(int(a), int(b))) >= (firstbitlow(b))) { u += i0; discard; }
      [branch] if ((((a < c ? d : id) ^ c) & 1) == 0) {
        [branch] if ((id & 7) < 1) { continue; }
      } else {
        [branch] if (int((countbits(a))) < int(v)) { array[(c + b) & 3] = (uint(max(int(uniforms[0].z), int(641u))) | 96091810u); break; }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[(a - 3733935782u) & 3] = (a < uint(min(int(c), int(a))) ? id : uint(int(a) >> (641u & 31)));
        u ^= (uniforms[u & 3].w & 2147483647u);
        b ^= (int(uint(max(int(d), int(d)))) >= int((d - 317550703u)) ? d : (int(b) >= int(id) ? d : d));
        b += ((b % (3941688938u | 2)) / (1487302696u | 1));
      } }
      [branch] if (v < (uniforms[2].z % (16777215u | 2))) { break; }
    } }
    break;
  }
  case 4: {
    v = uniforms[0].z;
    [branch] if (typed[u & 63] < (d >> (3u & 31))) {
      a = uint(min(int(array[b & 3]), int(2420666051u)));
    } else {
      v ^= u;
      u = uniforms[(uniforms[2].z * 3485562444u) & 3].w;
      u = ((v | 2738275741u) + 680486612u);
      [branch] if (((uint(min(int(b), int(b))) ^ min(u, v)) & 1) == 0) {
        v ^= ((v << (967052742u & 31)) + 3028249285u);
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((firstbithigh(i0)) & 3) != ((-v) & 3)) {
      v = (reversebits(uint(min(int(u), int(65535u)))));
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int(uniforms[3].z) >= int(uniforms[uniforms[3].z & 3].w)) { continue; }
        a ^= array[(id | a) & 3];
        [branch] if (((u < v ? uniforms[0].z : i1) & 3) != (uniforms[uniforms[1].z & 3].w & 3)) { v = max((((u ^ uniforms[0].z) & 1) == 0 ? i1 : i0), 3508141362u); break; }
        { uint old; InterlockedAnd(slots[id], (a | id), old); d ^= old; }
      } }
      b = id;
    }
  } }
  [branch] if (int((v * uniforms[3].z)) >= int((int(u) < int(v) ? v : uniforms[0].z))) { array[array[b & 3] & 3] = uniforms[0].z; discard; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(d) >= int((id + 3039957088u))) {
      u ^= uint(min(int((i0 * uniforms[3].z)), int((firstbithigh(uniforms[3].z)))));
      [branch] if (int(uint(min(int(v), int(2679427290u)))) < int((uniforms[1].z >> (u & 31)))) {
        [branch] if (int((-i0)) < int(uniforms[3].z)) { array[(countbits(a)) & 3] = (uniforms[2].z + (uniforms[0].z ^ a)); continue; }
        { uint old; InterlockedOr(slots[id], (int(d) >= int(b) ? d : b), old); d ^= old; }
        [branch] if (int(uniforms[uniforms[1].z & 3].w) >= int((uniforms[3].z << (i0 & 31)))) { a = d; break; }
      } else {
        { uint t = d; d = c; c = t; }
        [branch] if (int(array[v & 3]) >= int((a >> (a & 31)))) { continue; }
        b = ((id & a) / (max(u, 3885192989u) | 1));
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u ^= ((u ^ 4294967280u) % ((u + i0) | 2));
      } }
      [branch] if (uint(min(int(i0), int(u))) < (u - u)) {
        [branch] if ((id & 7) < 4) { c = (min(id, 255u) >> (uniforms[c & 3].w & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        b += array[(~i0) & 3];
      }
      [branch] if ((a * u) >= array[a & 3]) {
        u = ((i0 * 762327052u) ^ (u + 2561950890u));
        c ^= ((d + a) + (int(c) >= int(a) ? c : c));
        [branch] if ((id & 7) < 3) { continue; }
      } else {
        [branch] if (int(uint(min(int(u), int(2700204499u)))) < int(uniforms[2].z)) { array[(reversebits(d)) & 3] = c; break; }
        [branch] if (int(uniforms[a & 3].w) >= int((firstbithigh(v)))) { v ^= ((uniforms[0].z & u) + 2359297316u); discard; }
      }
    }
    [branch] if ((i0 & 3) != ((i0 * u) & 3)) { break; }
    array[(d >> (255u & 31)) & 3] = b;
  } }
  [branch] if (int((id / (3u | 1))) < int((uint(abs(int(v)))))) {
    { uint old; InterlockedExchange(slots[id], array[a & 3], old); a ^= old; }
    [forcecase] switch (d & 7) {
    case 6:
    default:
    case 7: {
      u = ((u / (uniforms[0].z | 1)) + 1146045436u);
      v ^= ((((v ^ uniforms[2].z) & 1) == 0 ? v : v) >> (31u & 31));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (((d + 3722670582u) & 3) != ((id < c ? uniforms[2].z : d) & 3)) { break; }
      a = ((int(b) >= int(d) ? d : c) / (uint(max(int(d), int(2147483648u))) | 1));
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((max(u, v) ^ uint(int(uniforms[3].z) >> (u & 31))) & 1) == 0) {
        c = uint(int((c / (c | 1))) >> ((a / (a | 1)) & 31));
        a += min((firstbithigh(b)), 3908967895u);
        d ^= ((a < b ? d : i0) >> (7u & 31));
        v = (uniforms[3].z / (1u | 1));
      }
    } }
    [forcecase] switch (uniforms[2].z & 7) {
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (int((b >> (0u & 31))) < int(min(b, c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((i0 ^ min(i0, v)) & 1) == 0) { a = b; break; }
      } }
      break;
    }
    case 4:
    case 2: {
      c = uint(max(int(min(d, a)), int((countbits(a)))));
      break;
    }
    default: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c = ((~b) * d);
      } }
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = c; c = d; d = t; }
    [branch] if ((i0 & 3) != ((i0 | 16777215u) & 3)) {
      [branch] if (uint(min(int(b), int(id))) >= (d * b)) {
        b = a;
        v ^= (firstbithigh((i0 << (i0 & 31))));
        b += (array[d & 3] & c);
      }
      c += (b | (v + 847646585u));
    } else {
      { uint t = c; c = b; b = t; }
      u += (int((u * 1809681707u)) < int((u >= v ? i0 : i0)) ? (v >> (u & 31)) : uniforms[uniforms[1].z & 3].w);
    }
  } }
  [branch] if (int(v) < int(c)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((min(id, id) ^ d) & 1) == 0) {
        [branch] if ((id & 7) < 3) { b = uniforms[1].z; continue; }
        [branch] if (int((v & id)) >= int(id)) { v ^= ((uniforms[0].z * v) & 2112551166u); continue; }
      } else {
        [branch] if (int((id << (c & 31))) >= int(b)) { continue; }
        v ^= (countbits(uint(min(int(u), int(3199212377u)))));
        [branch] if (int((d / (2147483647u | 1))) < int(u)) { c ^= (~array[a & 3]); continue; }
      }
      a += raw.Load((id & 63) * 4);
      [branch] if (((i0 & 16777215u) & 3) != ((u + 641u) & 3)) {
        d ^= source[(uniforms[0].z % (444739635u | 2)) % 42].z;
        b ^= typed[(i0 >> (3520662293u & 31)) & 63];
        v += uniforms[0].z;
        [branch] if ((((i0 ^ u) & 1) == 0 ? uniforms[1].z : v) < uint(int(v) >> (5u & 31))) { continue; }
      } else {
        d = ((c % (641u | 2)) << (4294967280u & 31));
        u = (u & uniforms[v & 3].w);
        v += (firstbithigh(uint(min(int(i0), int(uniforms[0].z)))));
        u ^= u;
      }
      [branch] if ((((a ^ 3553016930u) ^ (c >> (64u & 31))) & 1) == 0) {
        [branch] if (uniforms[uniforms[3].z & 3].w < uint(min(int(uniforms[1].z), int(3u)))) { break; }
        { uint t = b; b = a; a = t; }
        u ^= (u << (4294967280u & 31));
        array[(id >> (316466989u & 31)) & 3] = (((b & 3) != (a & 3) ? b : a) - 255u);
      } else {
        a += uint(int(uint(max(int(id), int(c)))) >> (2703343614u & 31));
        b += d;
      }
    } }
    u = ((u >> (2147483647u & 31)) + u);
  } else {
    u ^= (~uniforms[u & 3].w);
    c += min(source[a % 42].z, array[v & 3]);
    v = (uint(abs(int((uniforms[1].z - uniforms[0].z)))));
  }
  u ^= (uniforms[v & 3].w - 3u);
  u += (int((int(v) < int(uniforms[0].z) ? uniforms[0].z : v)) >= int(uint(int(v) >> (630499934u & 31))) ? uint(int(uniforms[0].z) >> (uniforms[2].z & 31)) : u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += (countbits((a ^ 3272483246u)));
  u += ((((u ^ u) & 1) == 0 ? u : uniforms[0].z) << (2147483647u & 31));
  [branch] if ((id & 7) < 2) {
    v ^= min(v, max(u, 2147483647u));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int((v % (id | 2))) < int(i0)) {
        d ^= (c >> (id & 31));
        { uint t = a; a = d; d = t; }
        c ^= max(array[d & 3], (b | 3805074301u));
      }
      b += (uniforms[i0 & 3].w - 2147483648u);
    } }
    [branch] if (int((~u)) < int(uniforms[uniforms[2].z & 3].w)) {
      [branch] if ((a << (b & 31)) < uint(min(int(c), int(1718530341u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      u = uniforms[(v / (v | 1)) & 3].w;
    }
  } else {
    u = uniforms[uniforms[u & 3].w & 3].w;
  }
  b += ((firstbitlow(uniforms[2].z)) % ((d >> (2u & 31)) | 2));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((v < v ? i0 : i0) >= (countbits(v))) {
      v ^= ((v & i0) % ((firstbithigh(uniforms[1].z)) | 2));
      [branch] if (int(array[b & 3]) < int((b & a))) {
        v = uniforms[uniforms[3].z & 3].w;
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v ^= ((u >> (i1 & 31)) % (2211181089u | 2));
        v = uniforms[uniforms[i1 & 3].w & 3].w;
        v += ((i1 | u) - (i1 & 472227044u));
      } }
      [forcecase] switch (c & 7) {
      case 5: {
        { uint t = a; a = d; d = t; }
        c = ((firstbitlow(c)) * c);
        break;
      }
      case 7: {
        [branch] if (int((b ^ a)) >= int(raw.Load((b & 63) * 4))) { break; }
        break;
      }
      case 4: {
        a ^= typed[(countbits(uniforms[2].z)) & 63];
        break;
      }
      }
    }
    c = uint(int((b - d)) >> (4294967295u & 31));
    [branch] if (a >= (~c)) {
      [branch] if (int((firstbitlow(b))) >= int((c >> (a & 31)))) {
        { uint t = b; b = a; a = t; }
        { uint t = b; b = d; d = t; }
        u += max((v + 4070123470u), 3155419016u);
        u = (i0 & u);
      } else {
        [branch] if (int(source[d % 42].z) < int((c + d))) { a ^= (~(reversebits(id))); continue; }
        u += uniforms[uniforms[3].z & 3].w;
        u += (uint(int(uniforms[2].z) >> (i0 & 31)) | (((v ^ i0) & 1) == 0 ? i0 : u));
      }
      b ^= uint(max(int(array[i0 & 3]), int((c / (v | 1)))));
    }
    d ^= ((id << (v & 31)) / (array[uniforms[2].z & 3] | 1));
  } }
  d += (uint(max(int(b), int(7u))) - (v * a));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 26;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
