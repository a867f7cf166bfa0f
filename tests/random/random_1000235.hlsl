cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (((b << (16u & 31)) & 3) != (uint(int(d) >> (7u & 31)) & 3) ? raw.Load((d & 63) * 4) : uint(min(int(id), int(v))));
  { precise uint t = a; b += t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [forcecase] switch (max(u, u) & 7) {
    case 6: {
      v ^= uint(int(raw.Load((i0 & 63) * 4)) >> (961172168u & 31));
      [forcecase] switch ((uniforms[1].z * 3643945512u) & 7) {
      case 7:
      case 1: {
        b ^= uniforms[(b | uniforms[1].z) & 3].w;
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if (((raw.Load((d & 63) * 4) ^ v) & 1) == 0) {
        [branch] if (int(uniforms[i0 & 3].w) >= int(uniforms[uniforms[3].z & 3].w)) { break; }
        [branch] if ((uint(abs(int(b)))) < array[a & 3]) { b += typed[b & 63]; break; }
        { uint t = c; c = a; a = t; }
      }
      d += max((a - id), 642359995u);
      break;
    }
    case 1: {
      [branch] if ((v % (1013641329u | 2)) < (reversebits(d))) { break; }
      array[(b % (4294967280u | 2)) & 3] = ((c << (2u & 31)) >> (845788411u & 31));
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(id >> (b & 31)) & 3] = ((((id >= b ? a : a) ^ array[b & 3]) & 1) == 0 ? (~u) : d);
      } }
      u ^= (uniforms[i0 & 3].w >= u ? i0 : (countbits(u)));
      break;
    }
    case 7: {
      c += uniforms[2].z;
      break;
    }
    }
    [branch] if ((((i0 & uniforms[1].z) ^ max(u, v)) & 1) == 0) { break; }
    [branch] if ((b ^ c) < (id / (2556214231u | 1))) { { precise uint t = uint(min(int(min(v, d)), int(2143937193u))); b += t; } continue; }
  } }
  [forcecase] switch (a & 7) {
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [forcecase] switch ((u * a) & 7) {
      case 7: {
        [branch] if (int(c) >= int((-d))) { break; }
        { precise uint t = uint(int(min((float(a & 0xFFFF) * 0.25), asfloat(b)))); b ^= t; }
        break;
      }
      case 6: {
        array[max(d, 2986326407u) & 3] = u;
        break;
      }
      default: {
        { precise uint t = (uint(abs(int((a % (d | 2)))))); a = t; }
        { uint t = d; d = a; a = t; }
        break;
      }
      }
      [branch] if (int((v ^ 5u)) < int((u / (3074728759u | 1)))) {
        u = ((int(uniforms[2].z) < int(u) ? v : i0) % (i0 | 2));
        [branch] if (max(uniforms[0].z, c) >= (((id ^ b) & 1) == 0 ? id : a)) { continue; }
      }
      [forcecase] switch ((countbits(u)) & 7) {
      case 3: {
        [branch] if ((max(d, 255u) & 3) != (raw.Load((d & 63) * 4) & 3)) { { precise uint t = d; d ^= t; } break; }
        break;
      }
      default: {
        [branch] if (((u / (i0 | 1)) & 3) != (i0 & 3)) { break; }
        [branch] if ((id & 7) < 4) { discard; }
        break;
      }
      case 6: {
        d = uniforms[v & 3].w;
        break;
      }
      case 1: {
        [branch] if ((uint(abs(int(i0)))) < (i0 * v)) { array[(int(c) >= int(d) ? d : u) & 3] = typed[d & 63]; break; }
        break;
      }
      }
    } }
    [branch] if (int(min(uniforms[1].z, u)) < int(uint(int(uniforms[0].z) >> (v & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default: {
    [branch] if (int(raw.Load((v & 63) * 4)) >= int(uniforms[3].z)) { a += ((a / (v | 1)) / (4294967280u | 1)); discard; }
    d += (uint(abs(int((uint(abs(int(d))))))));
    break;
  }
  case 0: {
    [branch] if (int(typed[v & 63]) < int((v ^ v))) {
      { precise uint t = u; c = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c += max((~v), id);
        d ^= uint(min(int(uint(int(i0) >> (c & 31))), int(uint(int(v) >> (1371490337u & 31)))));
        array[(d >> (2u & 31)) & 3] = uint(min(int(uint(min(int(id), int(id)))), int((((d ^ d) & 1) == 0 ? d : d))));
        [branch] if ((id & 7) < 2) { continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = (reversebits((i0 % (2787926919u | 2))));
      } }
      array[a & 3] = a;
    }
    break;
  }
  case 4: {
    a ^= a;
    break;
  }
  case 1: {
    array[array[id & 3] & 3] = (uint(int(d) >> (d & 31)) + 4294967295u);
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(uint(max(int(i0), int(4294967295u)))) >= int(uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((uint(min(int(id), int(0u))) ^ min(b, d)) & 1) == 0) { { precise uint t = (countbits(b)); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((((v ^ d) & 1) == 0 ? d : id)) >= int(c)) { continue; }
    } }
    b = u;
    break;
  }
  }
  d += (reversebits(uint(min(int(c), int(a)))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = d; c ^= t; }
    [branch] if (int((int(v) < int(id) ? c : d)) < int((i0 / (b | 1)))) { array[id & 3] = uint(max(int(uint(min(int(u), int(id)))), int(3840020133u))); continue; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((u >= i1 ? i0 : uniforms[1].z) >= v) { continue; }
      [branch] if ((uniforms[a & 3].w & 3) != ((b % (2147483648u | 2)) & 3)) {
        [branch] if (((v - i0) & 3) != (uniforms[2].z & 3)) { { precise uint t = (max(0.5, (float(id & 0xFFFF) * 0.25)) > (float(int(v)) * 1e-3) ? a : 2154454998u); c = t; } break; }
        [branch] if (int(min(u, 4294967280u)) >= int(uniforms[0].z)) { break; }
        d ^= (uint(abs(int(array[i1 & 3]))));
      } else {
        a += ((b & 2399895467u) * 16u);
        b += (c + 3782301822u);
        { uint t = b; b = c; c = t; }
        { precise uint t = min(asuint(clamp(float(int(i0)), -1e30, 1e30)), (a ^ 2920175109u)); d ^= t; }
      }
      [branch] if ((d + 399999827u) >= ((id & 7) < 6 ? c : i0)) {
        c += id;
        [branch] if (int(uint(int(b) >> (id & 31))) < int((d >= c ? b : i0))) { { precise uint t = c; d ^= t; } break; }
      }
      array[(b - 3795205058u) & 3] = ((b - i0) * (countbits(c)));
    } }
    c += uint(int((b | 368374780u)) >> ((firstbithigh(b)) & 31));
  } }
  [branch] if (int(uniforms[u & 3].w) < int(uniforms[u & 3].w)) {
    { precise uint t = (firstbithigh((b & c))); c ^= t; }
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(max(a, a)) >= int(a)) { break; }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    c += (max(v, uniforms[3].z) | (a << (b & 31)));
    array[typed[b & 63] & 3] = c;
  } }
  b = uniforms[max(id, id) & 3].w;
  array[d & 3] = (max(b, c) * (((id ^ a) & 1) == 0 ? d : d));
  { uint t = a; a = d; d = t; }
  [branch] if ((id & 7) < 1) {
    u = (uniforms[v & 3].w << (3565091203u & 31));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((raw.Load((i0 & 63) * 4) & 3) != ((v << (i0 & 31)) & 3)) { continue; }
      [branch] if ((((uniforms[1].z % (uniforms[3].z | 2)) ^ min(i0, i0)) & 1) == 0) {
        array[d & 3] = (b << (uint(min(int(d), int(id))) & 31));
      } else {
        u ^= uint(int(u) >> (4264551627u & 31));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b += ((d - 1443826122u) >> ((d << (id & 31)) & 31));
        { uint t = b; b = c; c = t; }
      } }
    } }
  } else {
    { uint t = b; b = d; d = t; }
  }
  c ^= ((id >> (d & 31)) | (uniforms[0].z << (2615591655u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += ((d - 2773452843u) >> (min(u, c) & 31));
  [branch] if (((b ^ (uniforms[3].z / (2771855262u | 1))) & 1) == 0) {
    c ^= ((a * 641u) % (4060624261u | 2));
    [branch] if ((((v / (31u | 1)) ^ (uniforms[3].z >> (v & 31))) & 1) == 0) {
      c = a;
    } else {
      { precise uint t = array[(a & a) & 3]; a += t; }
    }
    { uint t = d; d = a; a = t; }
  } else {
    array[source[a % 42].z & 3] = ((a - id) & 2082204278u);
    { precise uint t = (countbits(d)); b = t; }
    [branch] if (((min(a, c) ^ array[id & 3]) & 1) == 0) {
      a += v;
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (((v ^ (uniforms[3].z + v)) & 1) == 0) { continue; }
        [branch] if ((id >> (a & 31)) >= (id | 64u)) { d += uint(max(int(c), int(uint(int(c) >> (d & 31))))); continue; }
        { uint t = b; b = d; d = t; }
        c ^= id;
      } }
      c ^= id;
      b ^= (max(v, 4237934118u) >= (a % (b | 2)) ? a : id);
    }
  }
  [branch] if (((uniforms[1].z / (2015430502u | 1)) & 3) != (uint(max(int(uniforms[1].z), int(v))) & 3)) {
    [branch] if (((-u) & 3) != (uniforms[u & 3].w & 3)) {
      d ^= ((a >= b ? v : c) * 43150917u);
    } else {
      b += max(uint(int(c) >> (275159781u & 31)), uint(int(c) >> (v & 31)));
      [branch] if ((uniforms[0].z + v) < (uniforms[0].z * 2147483648u)) {
        array[(b ^ v) & 3] = (min(b, 2413884060u) << (2054059493u & 31));
        { precise uint t = uint(int(uint(max(int(c), int(136530481u)))) >> (1440344446u & 31)); d += t; }
        b += (reversebits((b - 391028204u)));
        array[((b & 3) != (u & 3) ? b : d) & 3] = ((~c) ^ 255u);
      }
      [branch] if (uint(min(int(id), int(d))) >= typed[a & 63]) {
        array[(a + b) & 3] = typed[raw.Load((b & 63) * 4) & 63];
        a ^= d;
        u += v;
      } else {
        { precise uint t = c; c += t; }
      }
    }
  } else {
    { precise uint t = (d ^ a); d += t; }
  }
  c += array[uniforms[a & 3].w & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 72;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
